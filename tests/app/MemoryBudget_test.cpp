// The memory limit the control groups set, read from a tree laid out as /proc and /sys/fs/cgroup are, and
// the budget that keeps the log under it.

#include "CgroupLimit.h"
#include "MemoryBudget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const uint64 kMiB = uint64(1) << 20;

// A scratch folder standing for the system's root, removed afterwards.
class FakeRoot {
public:
    FakeRoot()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal. The name it returns points into that array, which ends with the
        // constructor; fPath keeps its own copy.
        char pattern[] = "/tmp/kelvane-cgroup-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~FakeRoot() { fs::remove_all(fPath); }

    // `file` is an absolute path as the system would show it, such as /proc/self/cgroup. It is
    // appended as text because joining with the path operator / would drop the root in front of an
    // absolute path and write to the real one.
    void Write(const std::string& file, const std::string& text) const
    {
        fs::path path = fPath + file;
        // An ofstream makes no folders, so without this the file would silently not be written.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// Version 2 is mounted here too, but the memory controller sits on a version 1 mount, named by the
// last option of its line. A reader that settled for the first cgroup2 mount would look in the
// wrong tree.
const char* const kHybridMounts
    = "30 24 0:26 / /sys/fs/cgroup/unified rw,nosuid shared:5 - cgroup2 cgroup2 rw\n"
      "31 24 0:27 / /sys/fs/cgroup/cpu rw shared:6 - cgroup cgroup rw,cpu\n"
      "32 24 0:28 / /sys/fs/cgroup/memory rw shared:7 - cgroup cgroup rw,memory\n";
const char* const kUnifiedMounts = "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:5 - cgroup2 cgroup2 rw\n";

} // namespace

TEST(CgroupLimit, IsTheLowestLimitOverTheGroupAndTheGroupsAboveIt)
{
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* why;
        Files files;
        uint64 bytes;
        // The end of the path expected in the answer; the front of it varies with the scratch
        // folder.
        const char* file;
    };
    const std::string v2 = "/sys/fs/cgroup/user.slice/app.slice/kelvane.scope/";
    const std::string v1 = "/sys/fs/cgroup/memory/desktop/kelvane/";
    // The files hold bytes: 314572800 is 300 * 1048576, so 300 MiB. "max" is how version 2 writes
    // no limit; version 1 gives a huge number instead, here 2^63 - 4096, the largest signed 64-bit
    // value rounded down to a 4 KiB page. Both must come out as 0 bytes unless another group sets
    // a real limit.
    const Case cases[] = {
        { "v2 memory.max",
            { { "/proc/self/mountinfo", kUnifiedMounts },
                { "/proc/self/cgroup", "0::/user.slice/app.slice/kelvane.scope\n" },
                { v2 + "memory.max", "314572800\n" }, { v2 + "memory.high", "max\n" } },
            300 * kMiB, "memory.max" },
        { "v2 memory.high below memory.max",
            { { "/proc/self/mountinfo", kUnifiedMounts },
                { "/proc/self/cgroup", "0::/user.slice/app.slice/kelvane.scope\n" },
                { v2 + "memory.max", "314572800\n" }, { v2 + "memory.high", "209715200\n" } },
            200 * kMiB, "memory.high" },
        { "a limit on a group above",
            { { "/proc/self/mountinfo", kUnifiedMounts },
                { "/proc/self/cgroup", "0::/user.slice/app.slice/kelvane.scope\n" },
                { v2 + "memory.max", "max\n" }, { "/sys/fs/cgroup/user.slice/memory.max", "104857600\n" } },
            100 * kMiB, "user.slice/memory.max" },
        { "v2 without a limit",
            { { "/proc/self/mountinfo", kUnifiedMounts },
                { "/proc/self/cgroup", "0::/user.slice/app.slice/kelvane.scope\n" },
                { v2 + "memory.max", "max\n" }, { v2 + "memory.high", "max\n" } },
            0, "" },
        { "v1 memory.limit_in_bytes, hybrid mounts",
            { { "/proc/self/mountinfo", kHybridMounts },
                { "/proc/self/cgroup", "4:memory:/desktop/kelvane\n1:cpu:/\n0::/\n" },
                { v1 + "memory.limit_in_bytes", "314572800\n" },
                { "/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n" } },
            300 * kMiB, "memory/desktop/kelvane/memory.limit_in_bytes" },
        { "v1 without a limit",
            { { "/proc/self/mountinfo", kHybridMounts },
                { "/proc/self/cgroup", "4:memory:/desktop/kelvane\n0::/\n" },
                { v1 + "memory.limit_in_bytes", "9223372036854771712\n" } },
            0, "" },
        { "no memory controller mounted",
            { { "/proc/self/mountinfo", "31 24 0:27 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n" },
                { "/proc/self/cgroup", "1:cpu:/\n" } },
            0, "" },
        { "nothing to read", {}, 0, "" },
    };
    for (const Case& c : cases) {
        // A new root for each case, so that no limit file of an earlier case is found by a later
        // one.
        FakeRoot root;
        for (const auto& [file, text] : c.files)
            root.Write(file, text);
        TCgroupLimit limit = ReadCgroupLimit(root.Path());
        EXPECT_EQ(limit.bytes, c.bytes) << c.why;
        EXPECT_TRUE(limit.file.ends_with(c.file)) << c.why << ": " << limit.file;
    }
}

TEST(MemoryBudget, StopsTakingLinesWithinTheMarginAndTakesThemAgainWellBelowIt)
{
    uint64 limit = 300 * kMiB;
    uint64 usage = 100 * kMiB;
    // Both readers capture by reference, so assigning to `limit` or `usage` below changes what the
    // budget finds at its next look.
    TMemoryBudget budget([&] { return TCgroupLimit { limit, "memory.max" }; }, [&] { return usage; });
    // With a 300 MiB limit the margin is 64 MiB, so lines stop at 236 MiB. The hysteresis is 16
    // MiB, so they start again only below 220 MiB: 221 MiB is still refused, 219 MiB is taken.
    const uint64 line = limit - TMemoryBudget::Margin(limit);
    const uint64 hysteresis = TMemoryBudget::Margin(limit) / 4;
    struct Step {
        const char* why;
        // In microseconds, and rising from step to step. The steps share one budget, so each
        // answer depends on those before it: 5 ms after a look the old answer stands, 20 ms after
        // it usage is read anew.
        bigtime_t at;
        uint64 usage;
        bool allows;
    };
    const Step steps[] = {
        { "well under", 0, 100 * kMiB, true },
        { "just under the line", 20000, line - 1, true },
        { "between looks the last answer stands", 25000, line + kMiB, true },
        { "at the line", 40000, line, false },
        { "back under, within the hysteresis", 60000, line - hysteresis + kMiB, false },
        { "below the hysteresis", 80000, line - hysteresis - kMiB, true },
    };
    for (const Step& s : steps) {
        usage = s.usage;
        EXPECT_EQ(budget.Allows(s.at), s.allows) << s.why;
    }

    // A limit raised lets lines in again at the next look, however recently it was read.
    usage = line + kMiB;
    // 237 MiB is just over the line, which leaves the budget refusing when the limit is raised.
    EXPECT_FALSE(budget.Allows(100000));
    limit = 600 * kMiB;
    EXPECT_TRUE(budget.Allows(120000));
    // And one lowered is seen within a second.
    limit = 200 * kMiB;
    // Usage is still 237 MiB, above the new limit of 200 MiB, yet lines are taken: while it
    // allows, the budget goes by the limit it read before. The next call comes over a second later
    // and finds the lower one.
    EXPECT_TRUE(budget.Allows(140000));
    EXPECT_FALSE(budget.Allows(1200000));
}

// Re-packing the log's older text takes tens of megabytes at once: it waits while they would not fit below
// the margin, and goes on once they would.
TEST(MemoryBudget, LetsTheLogRepackOnlyWithRoomBelowTheMargin)
{
    const uint64 limit = 300 * kMiB;
    uint64 usage = 100 * kMiB;
    TMemoryBudget budget([&] { return TCgroupLimit { limit, "memory.max" }; }, [&] { return usage; });
    const uint64 margin = TMemoryBudget::Margin(limit);
    const struct {
        const char* why;
        bigtime_t at;
        // Lines stop at 236 MiB. At 100 MiB in use there are 136 MiB of room, enough to re-pack;
        // at 136 MiB only 100 MiB are left, which is too little although lines are still taken. A
        // usage of 0 means it could not be told, and re-packing waits.
        uint64 usage;
        bool repacks;
    } steps[] = {
        { "room to spare", 0, 100 * kMiB, true },
        { "lines still taken, but no room for re-packing", 20000, limit - margin - 100 * kMiB, false },
        { "no usage known", 40000, 0, false },
        { "room again", 60000, 50 * kMiB, true },
    };
    for (const auto& s : steps) {
        usage = s.usage;
        // Called for its look, not its answer: AllowsRepacking takes no time and goes by the usage
        // seen here. The steps are 20 ms apart so that each one looks again.
        budget.Allows(s.at);
        EXPECT_EQ(budget.AllowsRepacking(), s.repacks) << s.why;
    }
    // A default TCgroupLimit means no limit, so even 1 TiB in use holds nothing back.
    TMemoryBudget unlimited([] { return TCgroupLimit {}; }, [] { return uint64(1) << 40; });
    unlimited.Allows(0);
    EXPECT_TRUE(unlimited.AllowsRepacking()) << "without a limit";
}

TEST(MemoryBudget, WithoutALimitEveryLineIsTaken)
{
    TMemoryBudget budget([] { return TCgroupLimit {}; }, [] { return uint64(1) << 40; });
    EXPECT_TRUE(budget.Allows(0));
    // The three values agree with an eighth of the limit, but at least 64 MiB, and never more than
    // half: 4096 / 8 is 512, 300 / 8 would be 37.5 and is raised to 64, and for 100 the 64 is cut
    // to 50.
    EXPECT_EQ(TMemoryBudget::Margin(100 * kMiB), 50 * kMiB) << "at most half of a small limit";
    EXPECT_EQ(TMemoryBudget::Margin(300 * kMiB), 64 * kMiB);
    EXPECT_EQ(TMemoryBudget::Margin(4096 * kMiB), 512 * kMiB);
}

// A line at a time, memory is looked at on the first line and then only every few lines while the budget
// allows: each look is a read of /proc.
TEST(MemoryBudget, ALineAtATimeLooksOnlyEveryFewLinesWhileItAllows)
{
    int looks = 0;
    uint64 usage = 100 * kMiB;
    TMemoryBudget budget(
        [] {
            return TCgroupLimit { 300 * kMiB, "memory.max" };
        },
        [&] {
            // Counts the reads of usage, each of which would be a read of /proc in the program.
            looks++;
            return usage;
        });
    EXPECT_TRUE(budget.AllowsLine());
    EXPECT_EQ(looks, 1);
    // With the first call that makes 31 lines on a single look.
    for (int i = 0; i < 30; i++)
        EXPECT_TRUE(budget.AllowsLine());
    EXPECT_EQ(looks, 1) << "looked again within a few lines";

    // 290 MiB is past the 236 MiB line, so a budget that took its first line without looking would
    // answer true here.
    TMemoryBudget spent([] { return TCgroupLimit { 300 * kMiB, "memory.max" }; }, [] { return 290 * kMiB; });
    EXPECT_FALSE(spent.AllowsLine()) << "the first line looks";
}
