#pragma once

// Shared by the storage tests: a scratch folder, and the build's own tools run as a person would run them.

#include <SupportDefs.h>

#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return fPath + "/" + name; }
    std::string Write(const std::string& name, const std::string& contents) const;
    std::string Write(const std::string& name, const std::vector<uint8>& contents) const;

private:
    std::string fPath;
};

std::vector<uint8> ReadBytes(const std::string& path);

struct ToolRun {
    int status = -1; // the exit status, or -1 when the tool didn't exit normally
    std::string out;
    std::string err;
};

// Runs a tool of the build (kelvane-rc, listres), which sits beside the test binary, and waits for it.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments);
