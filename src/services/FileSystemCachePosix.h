#pragma once

// What the folder cache keeps of a pass where the file system tells letter
// case apart; shared by the cache and its InFolder.
#include "services/FileSystemCache.h"

#include "services/FolderCallsPosix.h"
#include "services/FolderListing.h"
#include "services/NameTable.h"
#include "services/PassMemory.h"

#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vbfleet {

// A folder as written, with what is known of it and of the names asked for
// in it.
struct FileSystemCache::Node {
    using allocator_type = std::pmr::polymorphic_allocator<>;
    explicit Node(const allocator_type &memory)
        : writtenBytes(memory)
        , names(memory.resource())
    {
    }
    ~Node()
    {
        if (handle >= 0)
            folder_calls::close(handle);
    }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    std::mutex mutex;
    QString written; // absolute, clean, without a final separator except for "/"
    std::pmr::string writtenBytes; // the same, as the file system takes it
    bool folderKnown = false;
    std::optional<QString> disk; // the folder as the file system spells it; nothing when there is none
    const FolderListing *listing = nullptr; // its entries, once they were needed
    // The errno of a folder that is there but could not be opened or listed
    // (a share that went away, a disk error); 0 otherwise.
    int unreadable = 0;
    // A folder that whole paths keep coming back to (the shared output
    // folder) is opened once and its names looked up through it.
    int pathLookups = 0;
    bool handleTried = false;
    int handle = -1; // written once, before handleSet
    std::atomic<bool> handleSet {false}; // read without the lock: every path in the folder asks
    NameTable names;
};

struct FileSystemCache::State {
    explicit State(bool threads)
        : shared(threads)
        , id(nextId())
        , memory(threads)
    {
    }
    static unsigned long long nextId()
    {
        static std::atomic<unsigned long long> passes {0};
        return passes.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView s) const
        {
            return std::hash<std::u16string_view>()(std::u16string_view(s.utf16(), size_t(s.size())));
        }
        size_t operator()(const QString &s) const { return (*this)(QStringView(s)); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    // Listings live in the pass's memory, which is given back at once.
    struct DropListing {
        void operator()(FolderListing *listing) const { listing->~FolderListing(); }
    };
    using ListingPtr = std::unique_ptr<FolderListing, DropListing>;
    ListingPtr makeListing()
    {
        return ListingPtr(new (memory.allocate(sizeof(FolderListing), alignof(FolderListing))) FolderListing(&memory));
    }

    struct Shard {
        explicit Shard(std::pmr::memory_resource *memory)
            : nodes(memory)
            , listings(memory)
        {
        }
        std::mutex mutex;
        std::pmr::unordered_map<QString, Node, Hash, Equal> nodes; // by the folder as written; nodes stay in place
        // Every project folder is listed: one table and lock for all of them
        // kept the threads of a pass waiting on each other.
        std::mutex listingsMutex;
        std::pmr::unordered_map<QString, ListingPtr, Hash, Equal> listings; // by the folder on disk
    };
    template<size_t... I> static std::array<Shard, sizeof...(I)> shardsIn(PassMemory *memory, std::index_sequence<I...>)
    {
        return {{((void)I, Shard(memory))...}};
    }

    // Folders asked for lately, by hash: the slot for a folder of this hash.
    // With threads, each thread has a table of its own, which it reads
    // without a lock: nodes stay in place and their written path is set
    // before any thread is given them.
    using Recent = std::array<Node *, 61>;
    Node **recentOf(size_t hash)
    {
        if (!shared)
            return &recent[hash % recent.size()];
        struct Owned {
            unsigned long long owner = 0;
            Recent nodes {};
        };
        thread_local Owned mine;
        if (mine.owner != id) {
            mine.nodes.fill(nullptr);
            mine.owner = id;
        }
        return &mine.nodes[hash % mine.nodes.size()];
    }

    const bool shared; // between threads
    // Tells a thread's table of recent folders of this pass from one of an
    // earlier pass, whose nodes are gone.
    const unsigned long long id;
    Recent recent {}; // with one thread only
    PassMemory memory; // before the tables: it outlives everything in it
    // More shards than threads of a large machine, so that threads adding
    // their project folders seldom meet.
    std::array<Shard, 64> shards = shardsIn(&memory, std::make_index_sequence<64>());
    Shard &shardOf(QStringView folder) { return shards[(Hash()(folder) >> 7) % shards.size()]; }
};

struct FileSystemCache::FolderState {
    bool known = false;
    std::optional<QString> disk;
    const FolderListing *listing = nullptr;
};

} // namespace vbfleet
