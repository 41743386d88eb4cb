#include "CgroupLimit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// v1 writes "no limit" as the largest page-aligned signed 64-bit number; anything this large is none.
const uint64 kNoLimit = uint64(1) << 62;

struct Hierarchy {
    bool v2 = false;
    std::string mountPoint;
    std::string mountRoot;
    std::string group;
};

std::vector<std::string> Fields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    return fields;
}

bool ListHas(const std::string& list, const std::string& name)
{
    for (const std::string& item : Fields(list, ','))
        if (item == name)
            return true;
    return false;
}

// The memory hierarchies mounted here: the v2 one (fs type cgroup2) and the v1 one whose options name the
// memory controller. Fields: id parent major:minor root mount-point options [optional...] - type source
// super-options.
std::vector<Hierarchy> MemoryMounts(const std::string& root)
{
    std::vector<Hierarchy> mounts;
    std::ifstream mountinfo(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::vector<std::string> fields = Fields(line, ' ');
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            dash++;
        if (fields.size() < 5 || dash + 1 >= fields.size())
            continue;
        const std::string& type = fields[dash + 1];
        bool v2 = type == "cgroup2";
        if (!v2 && !(type == "cgroup" && dash + 3 < fields.size() && ListHas(fields[dash + 3], "memory")))
            continue;
        mounts.push_back({ v2, root + fields[4], fields[3], "" });
    }
    return mounts;
}

// Lines of /proc/self/cgroup: hierarchy-id:controllers:path; v2's is 0 with no controllers.
void FindGroups(const std::string& root, std::vector<Hierarchy>& mounts)
{
    std::ifstream groups(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        for (Hierarchy& mount : mounts)
            if (mount.v2 == v2 && (v2 || ListHas(controllers, "memory")))
                mount.group = path;
    }
}

// A limit file's value: a byte count, or "max" (v2) or a huge number (v1) for none.
uint64 ReadLimit(const std::string& file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text == "max")
        return 0;
    char* end = nullptr;
    unsigned long long value = strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value >= kNoLimit)
        return 0;
    return value;
}

void Lower(TCgroupLimit& limit, const std::string& file)
{
    uint64 bytes = ReadLimit(file);
    if (bytes != 0 && (limit.bytes == 0 || bytes < limit.bytes)) {
        limit.bytes = bytes;
        limit.file = file;
    }
}

// The group's folder under the mount, then each folder above it up to the mount point. A mount of a
// subtree (a container's) shows the group's path from the tree's own root.
void LowerOverGroups(const Hierarchy& mount, TCgroupLimit& limit)
{
    std::string path = mount.group;
    if (mount.mountRoot != "/" && path.compare(0, mount.mountRoot.size(), mount.mountRoot) == 0)
        path = path.substr(mount.mountRoot.size());
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    for (;;) {
        std::string folder = mount.mountPoint + path;
        if (mount.v2) {
            Lower(limit, folder + "/memory.max");
            Lower(limit, folder + "/memory.high");
        } else {
            Lower(limit, folder + "/memory.limit_in_bytes");
        }
        if (path.empty())
            break;
        size_t slash = path.rfind('/');
        path.erase(slash == std::string::npos ? 0 : slash);
    }
}

} // namespace

TCgroupLimit ReadCgroupLimit(const std::string& root)
{
    std::vector<Hierarchy> mounts = MemoryMounts(root);
    FindGroups(root, mounts);
    TCgroupLimit limit;
    for (const Hierarchy& mount : mounts)
        if (!mount.group.empty())
            LowerOverGroups(mount, limit);
    return limit;
}
