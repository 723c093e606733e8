// A throw-away power-supply folder: supplies and their attributes written
// into a fresh temporary folder, removed again at the end.
#ifndef CELLORA_BATTERY_TESTS_SUPPLY_TREE_H
#define CELLORA_BATTERY_TESTS_SUPPLY_TREE_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "battery/sysfs_power.h"

namespace battery_test {

// The power status as a fresh read of the folder tells it, with garbage in
// every byte first so that a field left unset shows.
inline SYSTEM_POWER_STATUS_EX ReadFresh(const std::string &folder)
{
    SYSTEM_POWER_STATUS_EX status;
    std::memset(&status, 0x5A, sizeof status);
    platform::ReadPowerSupplies(folder.c_str(), status);
    return status;
}

// How many of the process's descriptors lead into the folder.
inline int OpenUnder(const std::string &folder)
{
    int open = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(folder))
            ++open;
    }
    return open;
}

enum class NodeKind { File, Folder, Link };

// One thing in the tree: a file with its text, an empty folder, or a
// symbolic link whose text is its target.
struct Node {
    std::string path;
    std::string text;
    NodeKind kind = NodeKind::File;
};

using Nodes = std::vector<Node>;

// The attribute files of one supply, each value as the kernel writes it
// (with its newline) unless the caller says otherwise.
inline Nodes Supply(const std::string &name,
                    std::initializer_list<std::pair<const char *, const char *>> attributes)
{
    Nodes nodes;
    nodes.push_back({name, "", NodeKind::Folder});
    for (const auto &[attribute, value] : attributes)
        nodes.push_back({name + "/" + attribute, value});
    return nodes;
}

inline Nodes Join(std::initializer_list<Nodes> parts)
{
    Nodes all;
    for (const Nodes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SupplyTree {
public:
    SupplyTree()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cellora-power-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        root_ = pattern;
    }
    explicit SupplyTree(const Nodes &nodes) : SupplyTree() { Add(nodes); }
    ~SupplyTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SupplyTree(const SupplyTree &) = delete;
    SupplyTree &operator=(const SupplyTree &) = delete;

    const std::string &Root() const { return root_; }

    void Add(const Nodes &nodes)
    {
        for (const Node &node : nodes)
            Add(node);
    }

    void Add(const Node &node)
    {
        std::filesystem::path path = std::filesystem::path(root_) / node.path;
        std::filesystem::create_directories(path.parent_path());
        switch (node.kind) {
        case NodeKind::Folder:
            std::filesystem::create_directories(path);
            break;
        case NodeKind::Link:
            std::filesystem::create_symlink(node.text, path);
            break;
        case NodeKind::File: {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << node.text;
            if (!out)
                throw std::runtime_error("can't write " + path.string());
            break;
        }
        }
    }

    void Remove(const std::string &relative)
    {
        std::filesystem::remove_all(std::filesystem::path(root_) / relative);
    }

private:
    std::string root_;
};

} // namespace battery_test

#endif
