// A stand-in for zenity, first on PATH while it lives: it records the arguments it was given,
// one per line exactly as received, prints the answer it was told and exits with the code it
// was told. For tests of the dialogs that must not show a real window.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

struct FakeZenity {
    std::string folder;
    std::string saved_path;
    FakeZenity(const std::string& answer, int exit_code) {
        char pattern[] = "/tmp/lumivar-zenity-XXXXXX";
        folder = mkdtemp(pattern);
        std::ofstream script(folder + "/zenity");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << folder
               << "/args\nprintf '%s\\n' '" << answer << "'\nexit " << exit_code << "\n";
        script.close();
        chmod((folder + "/zenity").c_str(), 0755);
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (folder + ":" + saved_path).c_str(), 1);
    }
    ~FakeZenity() {
        setenv("PATH", saved_path.c_str(), 1);
        std::remove((folder + "/zenity").c_str());
        std::remove((folder + "/args").c_str());
        rmdir(folder.c_str());
    }
    FakeZenity(const FakeZenity&) = delete;
    FakeZenity& operator=(const FakeZenity&) = delete;
    bool ran() const { return access((folder + "/args").c_str(), F_OK) == 0; }
    std::vector<std::string> arguments() const {
        std::ifstream in(folder + "/args");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

}  // namespace test_support
