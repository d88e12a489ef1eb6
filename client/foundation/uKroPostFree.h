#pragma once

#include <functional>
#include <memory>

// Deferred freeing: an object handed over is freed once the window thread
// is back in its event loop, never inside the call that hands it over (a
// drag object that ends its own drag). Window thread only.

// Frees the object later with `free`; an object already waiting is not
// queued twice.
void PostFree(const void *object, std::function<void()> free);

template <typename T>
void PostFree(T *object)
{
    PostFree(object, [object] { delete object; });
}

// The message number the deferred free answers.
inline constexpr int PostFreeMessage = 0x8001;
