// What the host hears of the editor's edits: begin-edit at the press, the
// new value at every change, end-edit at the release, and a display update
// after a renamed sound, Keep and Load. All on the editor's thread.
#include <cstring>
#include <string>
#include <thread>

#include "editor_commands.h"
#include "editor_fixture.h"

namespace {

constexpr int kButtonX = 490;
constexpr int kLoadY = 34, kKeepY = 56, kViewY = 78;

std::string loadAnswer;

bool answerLoad(const FileDialogRequest&, char* path, int32_t capacity) {
    if (loadAnswer.empty() || loadAnswer.size() >= size_t(capacity)) return false;
    std::strcpy(path, loadAnswer.c_str());
    return true;
}

class HostReportTest : public EditorTest {
protected:
    void TearDown() override {
        fileDialogHook = nullptr;
        EditorTest::TearDown();
    }
    // The centre of a parameter's control.
    void clickControl(int32_t index) {
        const ScaledRect r = core().parameterControls[index].scaledRect(core().editorScale);
        editor->click(r.left + r.width / 2, r.top + r.height / 2);
    }
    // The reports since the last call, each checked to come from this thread.
    std::string reports() {
        const std::vector<HostReport> taken = takeHostReports();
        for (const HostReport& r : taken) EXPECT_EQ(r.thread, std::this_thread::get_id()) << "reported off the editor's thread";
        return describeReports(taken);
    }
};

}  // namespace

TEST_F(HostReportTest, ADragReportsEveryValueBetweenBeginAndEnd) {
    hostSetValue(6, 0.5f);
    EXPECT_EQ(reports(), "") << "the host's own changes are not echoed";
    editor->press(92, 110);
    EXPECT_EQ(reports(), "begin 6");
    editor->moveTo(107, 90);
    editor->moveTo(122, 70);
    editor->moveTo(122, 70);   // no change, nothing to report
    EXPECT_EQ(reports(), "set 6 0.6000, set 6 0.7000");
    editor->release(122, 70);
    EXPECT_EQ(reports(), "end 6");
    EXPECT_NEAR(hostValue(6), 0.7f, 1e-5) << "what the host was told is what it reads";
}

TEST_F(HostReportTest, AClickReportsOneEditAndLabelsReportNothing) {
    clickControl(5);   // the Freq. mode button steps to its second mode
    EXPECT_EQ(reports(), "begin 5, set 5 0.5000, end 5");
    editor->click(74, 296);   // the attack slider jumps to its middle
    EXPECT_EQ(reports(), "begin 9, set 9 0.5000, end 9");
    editor->click(74, 296);
    EXPECT_EQ(reports(), "begin 9, end 9") << "a press that changes nothing reports no value";
    editor->wheel(92, 110, 1);
    EXPECT_EQ(reports(), "begin 6, set 6 0.0100, end 6");

    const ScaledRect caption = core().parameterCaptions[25].scaledRect(core().editorScale);
    editor->click(caption.left + 2, caption.top + 2);
    editor->click(kButtonX, kViewY);
    EXPECT_EQ(reports(), "") << "a caption and View change no parameter";
}

TEST_F(HostReportTest, ATypedNameAndTheSoundCommandsUpdateTheHostsDisplay) {
    editor->click(300, 10);
    EXPECT_EQ(reports(), "") << "opening the name field is no edit";
    editor->typeIntoEditBox("My Pad");
    editor->click(240, 50);
    EXPECT_EQ(reports(), "display");
    EXPECT_STREQ(core().sound.programName, "My Pad");
    editor->click(300, 10);
    editor->click(240, 50);
    EXPECT_EQ(reports(), "") << "the same name again changes nothing";

    editor->click(kButtonX, kKeepY);
    EXPECT_EQ(reports(), "display");

    ScratchFolder folder;
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), kRecordSize);
    loadAnswer = folder.file("kept.bin");
    std::FILE* file = std::fopen(loadAnswer.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(chunk, 1, kRecordSize, file);
    std::fclose(file);
    fileDialogHook = answerLoad;
    editor->click(kButtonX, kLoadY);
    EXPECT_EQ(reports(), "display");
    loadAnswer = folder.file("missing.bin");
    editor->click(kButtonX, kLoadY);
    EXPECT_EQ(reports(), "") << "a file that did not load changed nothing";
}
