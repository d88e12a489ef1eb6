#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroObject.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// A lock's name or location, given as a template argument so that each
// container kind carries the texts its time-outs and long-wait lines show.
template <std::size_t N>
struct TLockText {
    constexpr TLockText(const char (&text)[N]) { std::copy_n(text, N, Text); }
    constexpr std::string_view View() const { return {Text, N - 1}; }

    char Text[N];
};

// A list that threads hand to each other, guarded by one named lock. Every
// access to the list happens between LockList and UnlockList (or while a
// TLockedList from Lock is alive). The lock is created with use-global, so
// the single-lock option routes it to the process-wide lock.
//
// Thread-safe: any thread may lock it; the list is touched only by the
// thread holding the lock, and UnlockList is called by that thread.
template <typename TList, TLockText LockName, TLockText Location>
class TThreadSafeContainer {
public:
    // Holds the lock for one scope and gives the list meanwhile; lives on
    // the thread that made it.
    class TLockedList {
    public:
        // `container` must outlive the guard.
        explicit TLockedList(TThreadSafeContainer &container) : FContainer(container), FList(container.LockList()) {}
        ~TLockedList() { FContainer.UnlockList(); }
        TLockedList(const TLockedList &) = delete;
        TLockedList &operator=(const TLockedList &) = delete;

        TList &operator*() const { return FList; }
        TList *operator->() const { return &FList; }

    private:
        TThreadSafeContainer &FContainer;
        TList &FList;
    };

    TThreadSafeContainer() : FCS(std::string(LockName.View()), true) {}
    TThreadSafeContainer(const TThreadSafeContainer &) = delete;
    TThreadSafeContainer &operator=(const TThreadSafeContainer &) = delete;

    // Enters the lock (the named lock's time-out applies) and answers the list.
    TList &LockList()
    {
        FCS.Acquire(Location.View());
        return FList;
    }
    void UnlockList() { FCS.Release(); }

    TLockedList Lock() { return TLockedList(*this); }

private:
    // Declared first so that it goes last, after the list it guards.
    TKrCriticalSection FCS;
    // Guarded by FCS.
    TList FList;
};

// Lines of text, such as event or controller keys in decimal.
using TThreadSafeStringList =
    TThreadSafeContainer<std::vector<std::string>, "TThreadSafeStringList", "TThreadSafeStringList.LockList">;

// References to objects the list does not own: whoever puts one in keeps
// it alive until a taker is done with it.
using TThreadSafeList = TThreadSafeContainer<std::vector<TObject *>, "TThreadSafeList", "TThreadSafeList.LockList">;

} // namespace kroshare
