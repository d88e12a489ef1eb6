#pragma once

#include <QApplication>

// The process's one Qt application for the benchmarks that need the
// client's window thread (the benchmark thread) or its widgets: a widgets
// application on the offscreen platform unless the environment names
// another, made on first use and kept for the run. The benchmark thread's
// only.
QApplication &BenchApplication();
