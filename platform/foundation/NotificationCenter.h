#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Notification.h"
#include "platform/foundation/ObserverList.h"

namespace ns {

// Delivers notifications synchronously, on the posting thread, to every matching observer in
// the order of registration. An observer registers with its own identity, a name (or any name)
// and an object (or any object, nullptr); registering twice means being called twice.
// Observers are not kept alive: an object removes itself before it goes away.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // The registration made by the block form; its address is the observer's identity.
    class Token {};

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    void addObserver(const void* observer, std::optional<std::string> name, const void* object, Callback callback);
    // The block form: the registration lasts until the token is removed, whether or not the
    // caller keeps the token.
    std::shared_ptr<Token> addObserverForName(std::optional<std::string> name, const void* object, Callback callback);

    // Every registration of the observer.
    void removeObserver(const void* observer);
    // Registrations of the observer for the name (any name when absent) and the object (any when null).
    void removeObserver(const void* observer, const std::optional<std::string>& name, const void* object = nullptr);
    void removeObserver(const std::shared_ptr<Token>& token) { removeObserver(token.get()); }

    void post(const Notification& notification) const;
    void post(std::string name, const void* objectId = nullptr, UserInfo userInfo = {}) const {
        post(Notification(std::move(name), objectId, {}, std::move(userInfo)));
    }
    template <typename T>
    void post(std::string name, const std::shared_ptr<T>& object, UserInfo userInfo = {}) const {
        post(Notification::withObject(std::move(name), object, std::move(userInfo)));
    }

private:
    struct Entry {
        const void* observer;
        std::optional<std::string> name;
        const void* object;
        Callback callback;
        std::shared_ptr<Token> token;  // keeps a block-form identity unique while registered
    };

    ObserverList<Entry> entries_;
};

}  // namespace ns
