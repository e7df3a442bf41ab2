#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace ns {

using UserInfo = std::map<std::string, std::any>;

// The identity of an object as the notification centre and its filters compare it: the address
// of the whole object, whichever base class pointer it is reached through.
template <typename T>
const void* objectIdentity(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
        return object ? dynamic_cast<const void*>(object) : nullptr;
    } else {
        return object;
    }
}

template <typename T>
const void* objectIdentity(const std::shared_ptr<T>& object) {
    return objectIdentity(static_cast<const T*>(object.get()));
}

// One posted notification: a name, the posting object (kept alive while it is delivered) and
// optional user information.
class Notification {
public:
    explicit Notification(std::string name, const void* objectId = nullptr, std::any object = {},
                          UserInfo userInfo = {})
        : name_(std::move(name)), objectId_(objectId), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    template <typename T>
    static Notification withObject(std::string name, const std::shared_ptr<T>& object, UserInfo userInfo = {}) {
        return Notification(std::move(name), objectIdentity(object), object ? std::any(object) : std::any(),
                            std::move(userInfo));
    }

    const std::string& name() const { return name_; }
    const void* objectId() const { return objectId_; }
    // The object when it was posted as a std::shared_ptr<T> of exactly this T; null otherwise.
    template <typename T>
    std::shared_ptr<T> object() const {
        const auto* p = std::any_cast<std::shared_ptr<T>>(&object_);
        return p ? *p : nullptr;
    }
    const UserInfo& userInfo() const { return userInfo_; }

private:
    std::string name_;
    const void* objectId_;
    std::any object_;
    UserInfo userInfo_;
};

}  // namespace ns
