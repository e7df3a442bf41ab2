#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

namespace ns {

// The phone's per-thread dictionary: objects a thread keeps for itself under text keys. Each
// thread has its own, made empty on first use and dropped when the thread ends. Touched only
// by its own thread.
class ThreadDictionary {
public:
    // The calling thread's dictionary.
    static ThreadDictionary& current();

    // The object under the key when it was stored as a T; nothing otherwise.
    template <class T>
    std::shared_ptr<T> objectForKey(const std::string& key) const {
        const auto it = objects_.find(key);
        if (it == objects_.end()) return nullptr;
        const auto* object = std::any_cast<std::shared_ptr<T>>(&it->second);
        return object ? *object : nullptr;
    }
    template <class T>
    void setObject(std::shared_ptr<T> object, const std::string& key) {
        objects_[key] = std::move(object);
    }
    bool containsKey(const std::string& key) const { return objects_.count(key) != 0; }

private:
    std::map<std::string, std::any> objects_;
};

}  // namespace ns
