#include "platform/foundation/PropertyListNesting.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/foundation/BinaryPropertyList.h"

namespace ns {

namespace {

// The binary form, walked from the top object with a path of our own instead of recursion.
// Each object is walked once: what it holds is kept, so a second reference to it costs nothing.
class BinaryWalk {
public:
    BinaryWalk(std::string_view bytes, const bplist::Trailer& trailer, int maximumDepth)
        : bytes_(bytes),
          trailer_(trailer),
          maximumDepth_(static_cast<std::size_t>(maximumDepth)),
          state_(trailer.objects, kUnseen),
          objects_(trailer.objects, 0) {}

    bool isWithin() {
        if (trailer_.top >= trailer_.objects || !enter(trailer_.top)) return false;
        while (!path_.empty()) {
            Container& current = path_.back();
            if (current.next == current.references) {
                const Container done = current;
                path_.pop_back();
                state_[done.index] = static_cast<std::uint8_t>(kWalked + done.height);
                objects_[done.index] = done.objects;
                if (!path_.empty() && !count(path_.back(), done.height, done.objects)) return false;
                continue;
            }
            const auto child = bplist::bigEndian(bytes_, current.firstReference + current.next * trailer_.referenceSize,
                                                 trailer_.referenceSize);
            ++current.next;
            if (!child || *child >= trailer_.objects || state_[*child] == kOnPath) return false;
            if (state_[*child] == kUnseen) {
                if (!enter(*child)) return false;
                if (state_[*child] == kOnPath) continue;  // walked when it comes off the path
            }
            if (!count(path_.back(), state_[*child] - kWalked, objects_[*child])) return false;
        }
        return true;
    }

private:
    // Per object: not seen yet, on the path being walked, or walked, with the number of container
    // levels in and under it added to kWalked.
    static constexpr std::uint8_t kUnseen = 0, kOnPath = 1, kWalked = 2;

    struct Container {
        std::uint64_t index;
        std::uint64_t firstReference;
        std::uint64_t references;
        std::uint64_t next = 0;
        unsigned height = 1;
        std::uint64_t objects = 1;  // in the tree it stands for, itself included
    };

    // A container goes on the path; anything else is walked at once.
    bool enter(std::uint64_t index) {
        const auto offset = bplist::objectOffset(bytes_, trailer_, index);
        const auto header = offset ? bplist::headerAt(bytes_, *offset) : std::nullopt;
        if (!header) return false;
        if (header->kind != bplist::kArray && header->kind != bplist::kSet && header->kind != bplist::kDictionary) {
            state_[index] = kWalked;
            objects_[index] = 1;
            return true;
        }
        if (path_.size() >= maximumDepth_ || header->start > bytes_.size()) return false;
        const std::uint64_t room = (bytes_.size() - header->start) / trailer_.referenceSize;
        const std::uint64_t references = header->kind == bplist::kDictionary ? 2 * std::min(header->count, room)
                                                                             : header->count;
        if (references > room) return false;
        state_[index] = kOnPath;
        path_.push_back({index, header->start, references});
        return true;
    }

    // Adds a walked child to its container; false when the nesting or the tree grows too large.
    bool count(Container& container, unsigned childHeight, std::uint64_t childObjects) {
        if (path_.size() + childHeight > maximumDepth_) return false;
        container.height = std::max(container.height, childHeight + 1);
        container.objects += childObjects;
        return container.objects <= bytes_.size();
    }

    std::string_view bytes_;
    const bplist::Trailer& trailer_;
    std::size_t maximumDepth_;
    std::vector<std::uint8_t> state_;
    std::vector<std::uint64_t> objects_;
    std::vector<Container> path_;
};

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

// The XML form is read the way that errs towards more levels wherever a reader could see the
// text otherwise: a start tag counts when its name merely begins with "array" or "dict", an end
// tag only when the name stands alone, and nothing is skipped that libplist might read.
class XmlScan {
public:
    XmlScan(std::string_view text, int maximumDepth) : text_(text), maximumDepth_(maximumDepth) {}

    bool isWithin() {
        for (std::size_t at = text_.find('<'); at != std::string_view::npos; at = text_.find('<', at)) {
            const std::string_view rest = text_.substr(at);
            if (rest.starts_with("<?") || rest.starts_with("<!")) {
                const auto next = skipMarkup(at);
                // A declaration of another kind has no place in a property list: refused rather
                // than guessed at.
                if (!next) return false;
                at = *next;
            } else if (rest.starts_with("</")) {
                if (endsContainer(at + 2)) depth_ = std::max(0, depth_ - 1);
                at = tagEnd(at).end;
            } else {
                const Tag tag = tagEnd(at);
                const bool empty = !tag.quoted && tag.end < text_.size() && text_[tag.end] == '>' && text_[tag.end - 1] == '/';
                if (startsContainer(at + 1) && !empty && ++depth_ > maximumDepth_) return false;
                at = tag.end;
            }
        }
        return true;
    }

private:
    struct Tag {
        std::size_t end;  // its '>', a '<' that begins the next tag, or the end of the text
        bool quoted;      // it holds a quoted value: it counts as a start tag whatever ends it
    };

    // Where the tag that starts at the offset ends. A '>' in a quoted value does not end it, as
    // for libplist; a '<' ends it even there, so that no tag after it goes unseen.
    Tag tagEnd(std::size_t at) const {
        char quote = 0;
        bool quoted = false;
        for (std::size_t i = at + 1; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '<') return {i, quoted};
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
                quoted = true;
            } else if (c == '>') {
                return {i, quoted};
            }
        }
        return {text_.size(), quoted};
    }

    bool startsContainer(std::size_t at) const {
        at = std::min(text_.find_first_not_of(" \t\r\n", at), text_.size());
        for (std::string_view name : {"array", "dict"}) {
            if (text_.substr(at, name.size()) == name &&
                (at + name.size() == text_.size() || !isNameCharacter(text_[at + name.size()])))
                return true;
        }
        return false;
    }

    bool endsContainer(std::size_t at) const {
        for (std::string_view name : {"array", "dict"}) {
            if (text_.substr(at, name.size()) == name && at + name.size() < text_.size() &&
                std::string_view(" \t\r\n>").find(text_[at + name.size()]) != std::string_view::npos)
                return true;
        }
        return false;
    }

    // Just past the declaration, comment or section at the offset, or the end of the text when it
    // does not end there (libplist refuses such a file). Nothing for a kind libplist has no use for.
    std::optional<std::size_t> skipMarkup(std::size_t at) const {
        const std::string_view rest = text_.substr(at);
        auto past = [&](std::size_t from, std::string_view end) {
            const auto found = text_.find(end, from);
            return found == std::string_view::npos ? text_.size() : found + end.size();
        };
        if (rest.starts_with("<?")) return past(at + 2, "?>");
        if (rest.starts_with("<!--")) return past(at + 4, "-->");
        if (rest.starts_with("<![CDATA[")) return past(at + 9, "]]>");
        if (!rest.starts_with("<!DOCTYPE")) return std::nullopt;
        const auto end = text_.find_first_of("[>", at);
        if (end == std::string_view::npos) return text_.size();
        return text_[end] == '>' ? end + 1 : past(end, "]>");
    }

    std::string_view text_;
    int maximumDepth_;
    int depth_ = 0;
};

}  // namespace

bool propertyListNestingIsWithin(std::string_view bytes, int maximumDepth) {
    maximumDepth = std::clamp(maximumDepth, 0, 250);  // a level count must fit the walk's byte per object
    if (!bytes.starts_with(bplist::kMagic)) return XmlScan(bytes, maximumDepth).isWithin();
    const auto trailer = bplist::trailerOf(bytes);
    return trailer && BinaryWalk(bytes, *trailer, maximumDepth).isWithin();
}

}  // namespace ns
