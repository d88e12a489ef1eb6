#pragma once

#include <string>

namespace kroshare {
class TItem;
class TObject;
} // namespace kroshare

// A method bound to its object, comparable by both as a registration must
// be found again to be removed. Made by Of<&TClass::Method>(object).
struct TNotificationEvent {
    using TCode = void (*)(void *object, kroshare::TObject *broadcaster, const std::string &message, kroshare::TItem *data);

    TCode Code = nullptr;
    void *Object = nullptr;

    template <auto Method, class TListener> static TNotificationEvent Of(TListener *object)
    {
        return {[](void *self, kroshare::TObject *broadcaster, const std::string &message, kroshare::TItem *data) {
                    (static_cast<TListener *>(self)->*Method)(broadcaster, message, data);
                },
                object};
    }

    void operator()(kroshare::TObject *broadcaster, const std::string &message, kroshare::TItem *data) const
    {
        Code(Object, broadcaster, message, data);
    }
    bool operator==(const TNotificationEvent &) const = default;
};

// The process-wide registry through which an object announces named notices
// to those registered for that very object. Any thread may register; one
// re-entrant lock serialises every operation and is held while a notice is
// delivered (on the broadcasting thread), so a listener may register with
// other broadcasters meanwhile.
class TNotifier {
public:
    // Appends a registration; the same pair twice gives two.
    static void AddListener(const kroshare::TObject *broadcaster, const void *listener, TNotificationEvent method);
    // Drops the first registration of that listener with that method; an
    // unknown one is ignored.
    static void RemListener(const kroshare::TObject *broadcaster, const void *listener, TNotificationEvent method);
    // Calls the broadcaster's listeners in registration order. A listener
    // that raises stops the rest, and the exception reaches the caller.
    static void BroadCast(kroshare::TObject *broadcaster, const std::string &message, kroshare::TItem *data);
};
