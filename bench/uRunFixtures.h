#pragma once

// The fixtures that serve a whole run of the benchmarks (databases that take
// long to fill, the server program) are kept here rather than in statics of
// their own, so that the program's main ends them, newest first, once the
// benchmarks have run. At exit it would be too late: a plugin that the
// embedded engine loads during the run shuts the Firebird client down among
// the exit handlers, before the statics made earlier go, and their scratch
// databases could no longer be dropped.
//
// Any thread may keep a fixture; EndRunFixtures runs when no benchmark runs,
// and no fixture is used after it.

#include <memory>

void KeepRunFixture(std::shared_ptr<void> fixture);

// The fixture, kept until EndRunFixtures.
template <class T>
T &KeepForTheRun(std::unique_ptr<T> fixture)
{
    T &kept = *fixture;
    KeepRunFixture(std::shared_ptr<T>(std::move(fixture)));
    return kept;
}

// Ends every kept fixture, the newest first.
void EndRunFixtures();
