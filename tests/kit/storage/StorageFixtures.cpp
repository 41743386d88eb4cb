/*
 * Gives the storage tests a place on disk and a way to run real programs. RunTool finds the tool
 * beside the test binary, starts it with stdout and stderr going to files in a scratch folder of
 * its own, waits for it, and reads both files back before that folder is removed. Failures to make
 * the folder or start the tool are recorded with gtest and don't throw, so the calling test runs
 * on; a tool that never started leaves status at -1.
 */
#include "StorageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kit-storage-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so the real path is known only after the
    // call.
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a scratch folder " << pattern << ": " << strerror(errno);
    fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // Taking an error code keeps remove_all from throwing filesystem errors out of a destructor.
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& contents) const
{
    std::string path = Path(name);
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before a tool opens the path.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string ScratchFolder::Write(const std::string& name, const std::vector<uint8>& contents) const
{
    return Write(name, std::string(contents.begin(), contents.end()));
}

std::vector<uint8> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

namespace {

std::string ReadText(const std::string& path)
{
    std::vector<uint8> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments)
{
    ToolRun run;
    std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / tool).string();
    if (!fs::exists(program)) {
        ADD_FAILURE() << program << " is missing: build it first (cmake --build BUILD --target rc listres)";
        return run;
    }
    ScratchFolder output;
    std::string out = output.Path("out"), err = output.Path("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv { program.data() };
    // argv needs pointers to writable text. This vector owns that text and must not change until
    // the spawn.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << strerror(error);
        return run;
    }
    int status = 0;
    // A signal can interrupt the wait, which is no reason to give up on the child.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}
