#pragma once

namespace av {

// The size at which an item's picture shows, in pixels: the decoded size turned as the stream
// asks (a phone clip recorded upright is stored lying on its side). Zero for an item without
// pictures.
struct PresentationSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const PresentationSize&, const PresentationSize&) = default;
};

}  // namespace av
