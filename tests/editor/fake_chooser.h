#pragma once
// A stand-in for the desktop's file chooser: a "zenity" script in a folder
// of its own put first on PATH. It notes each start, then waits until the
// test answers: the answer's text on its output and an exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class FakeChooser {
public:
    FakeChooser() {
        char folder[] = "/tmp/kor-chooser-XXXXXX";
        if (mkdtemp(folder)) dir = folder;
        const std::string script = dir + "/zenity";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "echo \"$*\" >> '" << dir << "/starts'\n"
                                 "while [ ! -e '" << dir << "/go' ]; do sleep 0.01; done\n"
                                 "cat '" << dir << "/answer'\n"
                                 "exit $(cat '" << dir << "/status')\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
    }
    ~FakeChooser() {
        setenv("PATH", savedPath.c_str(), 1);
        for (const char* name : {"zenity", "starts", "go", "answer", "status"}) std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    // The user picks a file (text: what the chooser prints) or cancels.
    void answer(const std::string& text, int status) {
        std::ofstream(dir + "/answer") << text;
        std::ofstream(dir + "/status") << status;
        std::ofstream(dir + "/go") << "";
    }
    // The argument lines of every start so far.
    std::string starts() const {
        std::ifstream in(dir + "/starts");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int startCount() const {
        const std::string s = starts();
        int n = 0;
        for (char c : s) n += c == '\n';
        return n;
    }
    // Until the chooser has noted its start; at most two seconds.
    bool waitForStart(int count = 1) const {
        for (int i = 0; i < 200 && startCount() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return startCount() >= count;
    }

    std::string dir;

private:
    std::string savedPath;
};
