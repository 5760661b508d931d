// The Linux file dialog: the desktop's chooser program as a child process,
// its answer collected by polling while the editor works on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform_x11/desktop_file_dialog.h"
#include "fake_chooser.h"

namespace {

FileDialogRequest request(bool forSaving) {
    FileDialogRequest r;
    r.title = forSaving ? "Save Patch file" : "Load Patch file";
    r.filterDescription = "Patch file(*.bin)";
    r.filterPattern = "*.bin";
    r.defaultExtension = "bin";
    r.initialDirectory = "/home/me/patches";
    r.suggestedName = "Warm Pad.bin";
    r.forSaving = forSaving;
    return r;
}

// Polls as the editor's idle calls do, at most two seconds.
bool pollUntilAnswered(DesktopFileDialog& dialog, std::string& chosen) {
    // 400 rounds of 5 ms make the two seconds; false means the time ran out, so a chooser that
    // never answers fails the test instead of hanging it.
    for (int i = 0; i < 400; ++i) {
        if (dialog.poll(chosen)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(DesktopFileDialog, AnswersThroughPollingAndTakesOneDialogAtATime) {
    // The fake has to exist before start(), because its constructor puts its folder first on PATH.
    // Declared ahead of the dialog, it is also destroyed after it.
    FakeChooser chooser;
    DesktopFileDialog dialog;
    ASSERT_TRUE(dialog.start(request(true)));
    // The script notes its arguments in its own process, so starts() may still be empty right
    // after start() returns.
    ASSERT_TRUE(chooser.waitForStart());
    EXPECT_NE(chooser.starts().find("--title=Save Patch file --file-filter=Patch file(*.bin) | *.bin "
                                    "--filename=/home/me/patches/Warm Pad.bin --save --confirm-overwrite"),
              std::string::npos) << chooser.starts();
    // Filled beforehand so that the check below shows an unanswered poll clears the string.
    std::string chosen = "left over";
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(dialog.poll(chosen)) << "nothing answered yet";
    EXPECT_EQ(chosen, "");
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(dialog.start(request(false))) << "a second dialog while the first is open";

    // The text ends in a newline, as the chooser prints it, and has no extension: "/home/me/My
    // Pad\n" has to come back as "/home/me/My Pad.bin".
    chooser.answer("/home/me/My Pad\n", 0);
    ASSERT_TRUE(pollUntilAnswered(dialog, chosen));
    EXPECT_EQ(chosen, "/home/me/My Pad.bin") << "the default extension added";
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_FALSE(dialog.poll(chosen)) << "answered once";
    EXPECT_EQ(chooser.startCount(), 1);
}

TEST(DesktopFileDialog, CancelsAndOddAnswersGiveNoPath) {
    // A non-zero status means no path even when text was printed, and with status 0 the text must
    // still be exactly one non-empty line.
    const struct { const char* what; const char* text; int status; } cases[] = {
        {"cancel", "", 1},
        {"failure with text", "/home/me/x.bin\n", 1},
        {"two lines", "/a.bin\n/b.bin\n", 0},
        {"empty", "\n", 0},
    };
    for (const auto& c : cases) {
        // A new fake for each row: the "go" file of an earlier answer would let the next script
        // finish before its own answer was written.
        FakeChooser chooser;
        DesktopFileDialog dialog;
        ASSERT_TRUE(dialog.start(request(false))) << c.what;
        ASSERT_TRUE(chooser.waitForStart()) << c.what;
        // The newline in the searched text is the one echo writes after the last argument, so a
        // match proves that neither a name nor --save follows the folder.
        EXPECT_NE(chooser.starts().find("--filename=/home/me/patches/\n"), std::string::npos)
            << "Load opens in the folder and offers no name: " << chooser.starts();
        chooser.answer(c.text, c.status);
        std::string chosen = "x";
        // A poll returns true for a cancel too: true says the chooser has finished, and the empty
        // string says it gave no path.
        ASSERT_TRUE(pollUntilAnswered(dialog, chosen)) << c.what;
        EXPECT_EQ(chosen, "") << c.what;
    }
}

TEST(DesktopFileDialog, StopEndsAChooserStillOpenAndNoneInstalledStartsNothing) {
    {
        FakeChooser chooser;
        DesktopFileDialog dialog;
        ASSERT_TRUE(dialog.start(request(false)));
        ASSERT_TRUE(chooser.waitForStart());
        // No answer is ever written here, so the script would loop on; returning within a second
        // shows that stop() does not wait for the user.
        const auto before = std::chrono::steady_clock::now();
        dialog.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_FALSE(dialog.isOpen());
        std::string chosen;
        EXPECT_FALSE(dialog.poll(chosen));
    }
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    DesktopFileDialog dialog;
    EXPECT_FALSE(dialog.start(request(true)));
    EXPECT_FALSE(dialog.isOpen());
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
