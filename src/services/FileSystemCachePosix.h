#pragma once

// What the folder cache keeps of a pass where the file system tells letter
// case apart; shared by the cache and its InFolder.
#include "services/FileSystemCache.h"

#include "services/FolderCallsPosix.h"
#include "services/FolderListing.h"
#include "services/NameTable.h"
#include "services/OptionalLock.h"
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

// The names of a folder that every project asks in (the shared output
// folder), spread over tables of their own locks by their hash.
struct NameStripes {
    explicit NameStripes(std::pmr::memory_resource *memory)
        : stripes(stripesIn(memory, std::make_index_sequence<16>()))
    {
    }
    struct Stripe {
        explicit Stripe(std::pmr::memory_resource *memory)
            : names(memory)
        {
        }
        std::mutex mutex;
        NameTable names;
    };
    template<size_t... I>
    static std::array<Stripe, sizeof...(I)> stripesIn(std::pmr::memory_resource *memory, std::index_sequence<I...>)
    {
        return {{((void)I, Stripe(memory))...}};
    }
    // The high bits: the tables place names by the low ones.
    Stripe &of(size_t hash) { return stripes[(hash >> 40) % stripes.size()]; }

    std::array<Stripe, 16> stripes;
};

// A folder as written, with what is known of it and of the names asked for
// in it.
struct FileSystemCache::Node {
    using allocator_type = std::pmr::polymorphic_allocator<>;
    explicit Node(const allocator_type &memory)
        : writtenBytes(memory)
        , names(memory.resource())
        , m_memory(memory.resource())
    {
    }
    ~Node()
    {
        if (handle >= 0)
            folder_calls::close(handle);
        if (NameStripes *spread = stripes.load(std::memory_order_relaxed))
            spread->~NameStripes(); // its memory is the pass's
    }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // What is known of a name asked for in this folder; shared: whether
    // other threads may ask at the same time.
    std::optional<NameEntry> findName(const NameBytes &name, bool shared)
    {
        for (;;) {
            if (NameStripes *spread = stripes.load(std::memory_order_acquire)) {
                if (std::optional<NameEntry> known = names.find(name))
                    return known;
                NameStripes::Stripe &stripe = spread->of(name.hash);
                OptionalLock lock(stripe.mutex, shared);
                return stripe.names.find(name);
            }
            OptionalLock lock(mutex, shared);
            if (stripes.load(std::memory_order_relaxed) == nullptr)
                return names.find(name);
        }
    }
    // Keeps entry for name unless another thread was faster; what is kept.
    NameEntry keepName(const NameBytes &name, const NameEntry &entry, bool shared)
    {
        for (;;) {
            if (NameStripes *spread = stripes.load(std::memory_order_acquire)) {
                if (std::optional<NameEntry> known = names.find(name))
                    return *known;
                NameStripes::Stripe &stripe = spread->of(name.hash);
                OptionalLock lock(stripe.mutex, shared);
                if (std::optional<NameEntry> known = stripe.names.find(name))
                    return *known;
                stripe.names.insert(name, entry);
                return entry;
            }
            OptionalLock lock(mutex, shared);
            if (stripes.load(std::memory_order_relaxed) != nullptr)
                continue;
            if (std::optional<NameEntry> known = names.find(name))
                return *known;
            names.insert(name, entry);
            // From here on names is read without the lock and new names go
            // to the stripes: the output folder had every thread of a pass
            // wait at its lock with every project.
            if (shared && names.size() >= kSpreadAt) {
                void *room = m_memory->allocate(sizeof(NameStripes), alignof(NameStripes));
                stripes.store(new (room) NameStripes(m_memory), std::memory_order_release);
            }
            return entry;
        }
    }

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
    // The names asked for, under mutex; once stripes is set, no more are
    // added here and it is read without a lock.
    NameTable names;
    static constexpr size_t kSpreadAt = 256;
    std::atomic<NameStripes *> stripes {nullptr};

private:
    std::pmr::memory_resource *m_memory;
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
