// The real FFmpeg engine, with a sound device open (SDL's dummy driver), on media like users have,
// from a file and from servers like those in the wild: one table of clip shapes by sources. Every
// case opens (some with the seek to 0 the player view makes as it loads), shows its first
// picture, seeks while paused (also past a keyframe gap), plays (some at another speed) and ends
// or fails as it really happened. The cases play side by side on one main loop, so the whole
// table takes about as long as its slowest case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/av/Player.h"
#include "platform/av/playback/AudioOutput.h"
#include "platform/av/playback/FFmpegEngine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/av/TitledClip.h"
#include "tests/support/LoopbackMediaServer.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;
using mediagen::Container;

namespace {

constexpr double kLandingBound_s = 0.05;   // a seek lands this close to its target
constexpr double kPictureBound_s = 0.12;   // and shows the picture that covers it (VFR frames last 60 ms)
constexpr ns::Nanos kDisplayInterval_ns = ns::millis(20);
constexpr int kPictureWaitSteps = 150;     // display steps a landed seek may take to show its picture

enum class Shape {
    SparseKeyframes,  // a keyframe every 4 s, B-frames, sound; index first
    Progressive,      // index first, keyframe every second: the network shape
    IndexAtEnd,       // as a plain muxer writes MP4
    NoAudio,
    AudioOnly,
    Rotated,          // recorded upright on a phone: stored lying, turned by its display matrix
    Surround,         // 5.1 sound
    VariableRate,
    OddSize,
    Truncated,        // index first, the file cut in half
    TruncatedIndexAtEnd,
    HlsOneSegment,
    HlsSegments,
    MpegTs,           // timestamps start after the muxer's delay
    LateStart,        // MPEG-TS as broadcast muxers write it: its timestamps start at 1.4 s
    Matroska,
    SparseTs,         // MPEG-TS with a keyframe every 4 s: no index to find the keyframe before a time
    HlsHoled,         // a playlist whose second segment was cut short on disk
    Large,            // 640x360, index first: the first pictures outgrow what FFmpeg keeps to go back in
    LargeIndexAtEnd,
    Long,             // 8 s, index first
};

enum class Source {
    File,
    Ranges,
    NoRanges,
    Slow,
    CutMidBody,
    CutSegment,      // the playlist's second segment breaks off half way
    StalledSegment,  // the playlist's second segment never comes
    NoRangesOnce,    // without ranges, and each file is served only once: no going back at all
};

// How the item is loaded: as the raw player takes it, or as the player view loads an address
// (a seek to 0 at once, before anything is known of the item).
enum class Load { Raw, AsTheView };

enum class Outcome { PlaysToEnd, FailsToOpen, FailsWhilePlaying };

struct ShapeRecipe {
    std::string file;
    mediagen::TestMp4Options options;
    double keepFraction = 1;  // below 1: the file (or the piece named) is cut to this share of its bytes
    double shift_s = 0;       // above 0: the clip's timestamps start this late (an MPEG-TS copy)
    std::string cutPiece = {};
};

// The second segment of the playlist with several segments, which some servers cut or stall.
constexpr const char* kSecondSegment = "segments1.ts";

ShapeRecipe recipeFor(Shape shape) {
    mediagen::TestMp4Options o;
    o.durationSeconds = 2;
    o.container = Container::Mp4Faststart;
    switch (shape) {
        case Shape::SparseKeyframes:
            o.durationSeconds = 5, o.keyframeSeconds = 4, o.bFrames = 2;
            return {"sparse.mp4", o};
        case Shape::Progressive: o.durationSeconds = 3; return {"progressive.mp4", o};
        case Shape::IndexAtEnd: o.durationSeconds = 3, o.bFrames = 2, o.container = Container::Mp4; return {"indexatend.mp4", o};
        case Shape::NoAudio: o.audio = false; return {"noaudio.mp4", o};
        case Shape::AudioOnly: o.video = false; return {"audioonly.mp4", o};
        case Shape::Rotated: o.rotationDegrees = 90; return {"rotated.mp4", o};
        case Shape::Surround: o.audioChannels = 6; return {"surround.mp4", o};
        case Shape::VariableRate: o.durationSeconds = 3, o.variableFrameRate = true; return {"vfr.mp4", o};
        case Shape::OddSize: o.width = 250, o.height = 142; return {"oddsize.mp4", o};
        case Shape::Truncated: o.durationSeconds = 4; return {"truncated.mp4", o, 0.5};
        case Shape::TruncatedIndexAtEnd: o.durationSeconds = 4, o.container = Container::Mp4; return {"truncatedend.mp4", o, 0.7};
        case Shape::HlsOneSegment: o.durationSeconds = 3, o.container = Container::Hls, o.hlsSegmentSeconds = 10; return {"one.m3u8", o};
        case Shape::HlsSegments: o.durationSeconds = 4, o.container = Container::Hls, o.hlsSegmentSeconds = 1; return {"segments.m3u8", o};
        case Shape::MpegTs: o.container = Container::MpegTs; return {"clip.ts", o};
        case Shape::LateStart: return {"late.ts", o, 1, 1.4};
        case Shape::Matroska: o.container = Container::Matroska; return {"clip.mkv", o};
        case Shape::SparseTs:
            o.durationSeconds = 6, o.keyframeSeconds = 4, o.bFrames = 2, o.container = Container::MpegTs;
            return {"sparse.ts", o};
        case Shape::HlsHoled:
            o.durationSeconds = 4, o.container = Container::Hls, o.hlsSegmentSeconds = 1;
            return {"holed.m3u8", o, 0.5, 0, "holed1.ts"};
        case Shape::Large: o.width = 640, o.height = 360; return {"large.mp4", o};
        case Shape::LargeIndexAtEnd: o.width = 640, o.height = 360, o.container = Container::Mp4; return {"largeend.mp4", o};
        case Shape::Long: o.durationSeconds = 8; return {"long.mp4", o};
    }
    return {};
}

// The clips, each made once for the test program when a table first needs it.
class MatrixClips {
public:
    static MatrixClips& shared() {
        static MatrixClips clips;
        return clips;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

    void make(Shape shape) {
        if (!made_.insert(shape).second) return;
        {
            const ShapeRecipe recipe = recipeFor(shape);
            const auto path = dir_.path() / recipe.file;
            const auto written = recipe.shift_s > 0 ? dir_.path() / ("unshifted-" + recipe.file + ".mp4") : path;
            std::string error;
            if (!mediagen::writeTestMp4(written, recipe.options, &error)) ADD_FAILURE() << recipe.file << ": " << error;
            if (recipe.shift_s > 0 && !avtest::remux(written, path, "mpegts", {}, recipe.shift_s)) ADD_FAILURE() << recipe.file;
            if (recipe.keepFraction < 1) {
                const auto cut = recipe.cutPiece.empty() ? path : dir_.path() / recipe.cutPiece;
                std::filesystem::resize_file(cut, static_cast<std::uintmax_t>(std::filesystem::file_size(cut) * recipe.keepFraction));
            }
        }
    }

private:
    MatrixClips() = default;
    testsupport::TempDir dir_;
    std::set<Shape> made_;
};

struct Case {
    std::string name;
    Shape shape;
    Source source;
    Outcome outcome;
    std::vector<double> seeks_s;            // while paused, in this order
    std::optional<double> seekWhilePlaying_s = std::nullopt;
    Load load = Load::Raw;
    double rate = 1;                        // the speed it plays at
};

const std::vector<Case>& cases() {
    using enum Shape;
    using enum Source;
    using enum Outcome;
    static const std::vector<Case> table = {
        {"sparse keyframes, file", SparseKeyframes, File, PlaysToEnd, {0.5, 3.5, 4.5, 1.0}, 3.5},
        {"sparse keyframes, ranges", SparseKeyframes, Ranges, PlaysToEnd, {0.5, 3.5, 4.5, 1.0}, 3.5},
        {"progressive, file", Progressive, File, PlaysToEnd, {2.2, 0.3}},
        {"progressive, ranges", Progressive, Ranges, PlaysToEnd, {2.2, 0.3}},
        {"progressive, plain HTTP/1.0 without ranges", Progressive, NoRanges, PlaysToEnd, {2.2, 0.3}},
        {"progressive, slower than the video", Progressive, Slow, PlaysToEnd, {}},
        {"progressive, cut mid-body", Progressive, CutMidBody, FailsWhilePlaying, {}},
        {"index at end, file", IndexAtEnd, File, PlaysToEnd, {1.5, 0.2}},
        {"index at end, ranges", IndexAtEnd, Ranges, PlaysToEnd, {1.5, 0.2}},
        {"index at end, plain HTTP/1.0 without ranges", IndexAtEnd, NoRanges, PlaysToEnd, {1.5, 0.2}},
        {"index at end, cut mid-body", IndexAtEnd, CutMidBody, FailsToOpen, {}},
        {"no audio, file", NoAudio, File, PlaysToEnd, {1.0}},
        {"audio only, file", AudioOnly, File, PlaysToEnd, {1.0}},
        {"audio only, ranges", AudioOnly, Ranges, PlaysToEnd, {1.0}},
        {"rotated, file", Rotated, File, PlaysToEnd, {1.0}},
        {"5.1 sound, file", Surround, File, PlaysToEnd, {1.0}},
        {"variable frame rate, file", VariableRate, File, PlaysToEnd, {1.3, 2.5}},
        {"odd size, file", OddSize, File, PlaysToEnd, {1.0}},
        {"truncated, file", Truncated, File, FailsWhilePlaying, {}},
        {"truncated with the index at the end, file", TruncatedIndexAtEnd, File, FailsToOpen, {}},
        {"HLS of one segment, file", HlsOneSegment, File, PlaysToEnd, {1.5}},
        {"HLS of one segment, ranges", HlsOneSegment, Ranges, PlaysToEnd, {1.5}},
        {"HLS of several segments, file", HlsSegments, File, PlaysToEnd, {2.5, 0.5}},
        {"HLS of several segments, ranges", HlsSegments, Ranges, PlaysToEnd, {2.5}},
        {"MPEG-TS, file", MpegTs, File, PlaysToEnd, {1.0}},
        {"MPEG-TS starting at 1.4 s, file", LateStart, File, PlaysToEnd, {1.0}},
        {"MPEG-TS starting at 1.4 s, ranges", LateStart, Ranges, PlaysToEnd, {1.0}},
        {"Matroska, file", Matroska, File, PlaysToEnd, {1.0}},
        {"Matroska, ranges", Matroska, Ranges, PlaysToEnd, {1.0}},
        // Without an index the keyframe before a time must be searched for, also at the start.
        {"MPEG-TS, keyframes 4 s apart, file, as the view loads it", SparseTs, File, PlaysToEnd, {3.6, 5.2, 0.5}, 4.5, Load::AsTheView},
        {"MPEG-TS, keyframes 4 s apart, ranges, as the view loads it", SparseTs, Ranges, PlaysToEnd, {3.6, 5.2, 0.5}, 4.5, Load::AsTheView},
        {"MPEG-TS, keyframes 4 s apart, file", SparseTs, File, PlaysToEnd, {5.2, 3.6}},
        // A playlist says nothing of a segment that broke off: the hole in the timeline does.
        {"HLS with its second segment cut short on disk, file", HlsHoled, File, FailsWhilePlaying, {}},
        {"HLS with its second segment cut short on disk, ranges", HlsHoled, Ranges, FailsWhilePlaying, {}},
        {"HLS whose second segment breaks off half way", HlsSegments, CutSegment, FailsWhilePlaying, {}},
        // Going back is impossible: the seek says so, and playback goes on from where it could.
        {"long, without ranges, served once", Long, NoRangesOnce, PlaysToEnd, {3.0, 0.3}, std::nullopt, Load::AsTheView},
        // Other speeds with sound: the sound is stretched to the speed and time follows it.
        {"progressive at twice the speed, file", Progressive, File, PlaysToEnd, {}, std::nullopt, Load::Raw, 2.0},
        {"progressive at half the speed, file", Progressive, File, PlaysToEnd, {}, std::nullopt, Load::Raw, 0.5},
    };
    return table;
}

// Every shape from a server that sends only whole files, loaded as the view loads it: a table of
// its own, so neither table plays too many cases at once.
const std::vector<Case>& wholeFileCases() {
    using enum Shape;
    using enum Source;
    using enum Outcome;
    static const std::vector<Case> table = {
        {"sparse keyframes, without ranges", SparseKeyframes, NoRanges, PlaysToEnd, {0.5, 3.5, 4.5, 1.0}, 3.5, Load::AsTheView},
        {"progressive, without ranges, as the view loads it", Progressive, NoRanges, PlaysToEnd, {2.2, 0.3}, std::nullopt, Load::AsTheView},
        {"index at end, without ranges, as the view loads it", IndexAtEnd, NoRanges, PlaysToEnd, {1.5, 0.2}, std::nullopt, Load::AsTheView},
        {"no audio, without ranges", NoAudio, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"audio only, without ranges", AudioOnly, NoRanges, PlaysToEnd, {1.0, 0.2}, std::nullopt, Load::AsTheView},
        {"rotated, without ranges", Rotated, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"5.1 sound, without ranges", Surround, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"variable frame rate, without ranges", VariableRate, NoRanges, PlaysToEnd, {1.3, 2.5}, std::nullopt, Load::AsTheView},
        {"odd size, without ranges", OddSize, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"truncated, without ranges", Truncated, NoRanges, FailsWhilePlaying, {}, std::nullopt, Load::AsTheView},
        {"truncated with the index at the end, without ranges", TruncatedIndexAtEnd, NoRanges, FailsToOpen, {}, std::nullopt, Load::AsTheView},
        {"HLS of one segment, without ranges", HlsOneSegment, NoRanges, PlaysToEnd, {1.5}, std::nullopt, Load::AsTheView},
        {"HLS of several segments, without ranges", HlsSegments, NoRanges, PlaysToEnd, {2.5, 0.5}, std::nullopt, Load::AsTheView},
        {"MPEG-TS, without ranges", MpegTs, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"MPEG-TS starting at 1.4 s, without ranges", LateStart, NoRanges, PlaysToEnd, {1.0}, std::nullopt, Load::AsTheView},
        {"MPEG-TS, keyframes 4 s apart, without ranges", SparseTs, NoRanges, PlaysToEnd, {3.6, 5.2, 0.5}, 4.5, Load::AsTheView},
        {"Matroska, without ranges", Matroska, NoRanges, PlaysToEnd, {1.0, 0.2}, std::nullopt, Load::AsTheView},
        {"360p, file", Large, File, PlaysToEnd, {1.5, 0.2}},
        {"360p, without ranges", Large, NoRanges, PlaysToEnd, {1.5, 0.2}, std::nullopt, Load::AsTheView},
        {"360p with the index at the end, without ranges", LargeIndexAtEnd, NoRanges, PlaysToEnd, {1.5, 0.2}, std::nullopt, Load::AsTheView},
    };
    return table;
}

// A segment that never comes fails the item once FFmpeg's read of it has timed out (15 s): a case
// of its own, so the table above stays quick.
const std::vector<Case>& stalledCases() {
    static const std::vector<Case> table = {
        {"HLS whose second segment never comes", Shape::HlsSegments, Source::StalledSegment, Outcome::FailsWhilePlaying, {}},
    };
    return table;
}

// One server of each kind in the wild, over the clips' directory.
struct Servers {
    using Behaviour = testsupport::LoopbackMediaServer::Behaviour;

    explicit Servers(const std::filesystem::path& dir)
        : ranges(dir, Behaviour{}),
          noRanges(dir, Behaviour{.ranges = false}),
          slow(dir, Behaviour{.bytesPerSecond = aThirdOfTheVideosRate(dir)}),
          cut(dir, Behaviour{.cutAfterFraction = 0.5}),
          cutSegment(dir, Behaviour{.cutAfterFraction = 0.5, .only = kSecondSegment}),
          stalledSegment(dir, Behaviour{.neverAnswers = true, .only = kSecondSegment}),
          noRangesOnce(dir, Behaviour{.ranges = false, .once = true}) {}

    // The slow server delivers the progressive clip at a third of the pace it plays, so playback
    // catches up with the data however long the case took to start playing.
    static std::size_t aThirdOfTheVideosRate(const std::filesystem::path& dir) {
        const ShapeRecipe recipe = recipeFor(Shape::Progressive);
        return static_cast<std::size_t>(std::filesystem::file_size(dir / recipe.file) / recipe.options.durationSeconds / 3);
    }

    ns::URL address(Source source, const std::filesystem::path& dir, const std::string& file) const {
        const testsupport::LoopbackMediaServer* server = nullptr;
        switch (source) {
            case Source::File: return ns::URL::fileURLWithPath((dir / file).string());
            case Source::Ranges: server = &ranges; break;
            case Source::NoRanges: server = &noRanges; break;
            case Source::Slow: server = &slow; break;
            case Source::CutMidBody: server = &cut; break;
            case Source::CutSegment: server = &cutSegment; break;
            case Source::StalledSegment: server = &stalledSegment; break;
            case Source::NoRangesOnce: server = &noRangesOnce; break;
        }
        return *ns::URL::URLWithString(server->url(file));
    }

    testsupport::LoopbackMediaServer ranges, noRanges, slow, cut, cutSegment, stalledSegment, noRangesOnce;
};

struct SeekResult {
    double target_s = 0;
    bool finished = false;
    double landed_s = -1;
    double picture_s = -1;  // the picture shown once it landed; -1: none
};

struct Tick {
    double time_s;
    double loadedEnd_s;
    ns::Nanos at_ns;            // on the main loop's clock
    std::uint64_t deviceFrames;  // the sound device's frames played so far
};

// Plays one case through its script, a step at each display refresh; records what happened.
class CaseRun {
public:
    CaseRun(const Case& c, ns::URL url) : case_(c), item_(PlayerItem::playerItemWithURL(url)) {
        auto& center = ns::NotificationCenter::defaultCenter();
        center.addObserver(this, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(item_),
                           [this](const ns::Notification&) { noteEnd(false, {}); });
        center.addObserver(this, av::kPlayerItemFailedToPlayToEndTimeNotification, ns::objectIdentity(item_),
                           [this](const ns::Notification& n) {
                               const auto& info = n.userInfo();
                               const auto it = info.find(av::kPlayerItemFailedToPlayToEndTimeErrorKey);
                               noteEnd(true, it != info.end() ? std::any_cast<std::string>(it->second) : "");
                           });
        item_->addObserver(this, "playbackBufferEmpty", ns::KeyValueObservingOptions::New,
                           [this](const ns::KeyValueChange&) { noteBuffer(); });
        player_ = Player::playerWithPlayerItem(item_);
        if (c.load == Load::AsTheView) player_->seekToTime(Time::makeWithSeconds(0, 1));
    }
    ~CaseRun() {
        ns::NotificationCenter::defaultCenter().removeObserver(this);
        item_->removeObserver(this, "playbackBufferEmpty");
        if (observer_) player_->removeTimeObserver(observer_);
        player_->replaceCurrentItemWithPlayerItem(nullptr);
    }

    void step(ns::Nanos now) {
        switch (phase_) {
            case Phase::Opening: return open();
            case Phase::FirstPicture: return firstPicture(now);
            case Phase::Seeking: return seekStep(now);
            case Phase::Playing: return playStep();
            case Phase::Done: return;
        }
    }
    bool done() const { return phase_ == Phase::Done; }

    const Case& testCase() const { return case_; }
    const std::shared_ptr<PlayerItem>& item() const { return item_; }
    std::optional<double> firstPicture_s;
    int firstPictureRotation = 0;
    std::vector<SeekResult> seeks;
    std::vector<Tick> ticks;
    std::vector<std::pair<bool, double>> bufferChanges;  // empty or not, at what time
    int ends = 0;
    int failures = 0;
    std::string failure;
    double final_s = -1;
    double lastPicture_s = -1;
    double reportedRate = 0;
    bool audioClock = false;
    av::FFmpegEngine* engine = nullptr;

private:
    enum class Phase { Opening, FirstPicture, Seeking, Playing, Done };

    void open() {
        if (item_->status() == PlayerItemStatus::Unknown) return;
        if (item_->status() == PlayerItemStatus::Failed) {
            phase_ = Phase::Done;
            return;
        }
        phase_ = item_->presentationSize().width > 0 ? Phase::FirstPicture : Phase::Seeking;
    }

    void firstPicture(ns::Nanos now) {
        const auto picture = player_->currentVideoFrame(now);
        if (!picture) return;
        firstPicture_s = ns::toSeconds(picture->pts_ns);
        firstPictureRotation = picture->rotationDegrees;
        phase_ = Phase::Seeking;
    }

    void seekStep(ns::Nanos now) {
        if (seekPending_) return;
        if (pictureWait_ > 0) {
            const auto picture = player_->currentVideoFrame(now);
            const double target = seeks.back().target_s;
            if (picture) seeks.back().picture_s = ns::toSeconds(picture->pts_ns);
            const bool shown = picture && std::abs(seeks.back().picture_s - target) <= kPictureBound_s;
            if (!shown && --pictureWait_ > 0) return;
            pictureWait_ = 0;
        }
        if (seeks.size() < case_.seeks_s.size()) return startSeek(case_.seeks_s[seeks.size()], false);
        startPlaying();
    }

    void startSeek(double target_s, bool playing) {
        seeks.push_back({target_s});
        seekPending_ = true;
        player_->seekToTime(Time::makeWithSeconds(target_s, 600), [this, playing](bool finished) {
            seekPending_ = false;
            seeks.back().finished = finished;
            seeks.back().landed_s = player_->currentTime().seconds();
            if (!playing && item_->presentationSize().width > 0) pictureWait_ = kPictureWaitSteps;
        });
    }

    void startPlaying() {
        // Back to the start, and from there to the end.
        seekPending_ = true;
        player_->seekToTime(Time::zero(), [this](bool) {
            seekPending_ = false;
            observer_ = player_->addPeriodicTimeObserverForInterval(Time::make(50, 1000), [this](Time t) {
                const auto& ranges = item_->loadedTimeRanges();
                ticks.push_back({t.seconds(), ranges.empty() ? 0 : ranges.back().end().seconds(), ns::RunLoop::main().now(),
                                 av::AudioOutput::framesPlayed()});
            });
            player_->setRate(case_.rate);
            reportedRate = player_->rate();
            phase_ = Phase::Playing;
        });
    }

    void playStep() {
        if (engine) audioClock = audioClock || engine->usesAudioClock();
        if (const auto picture = player_->currentVideoFrame(ns::RunLoop::main().now())) {
            lastPicture_s = ns::toSeconds(picture->pts_ns);
        }
        const bool pastHalfASecond = player_->currentTime().seconds() >= 0.5;
        if (case_.seekWhilePlaying_s && !seekPending_ && pastHalfASecond && seeks.size() == case_.seeks_s.size()) {
            startSeek(*case_.seekWhilePlaying_s, true);
        }
    }

    void noteEnd(bool failed, const std::string& error) {
        ++(failed ? failures : ends);
        failure = error;
        final_s = player_->currentTime().seconds();
        if (const auto picture = player_->currentVideoFrame(ns::RunLoop::main().now())) {
            lastPicture_s = ns::toSeconds(picture->pts_ns);
        }
        phase_ = Phase::Done;
    }

    void noteBuffer() {
        if (phase_ == Phase::Playing) bufferChanges.emplace_back(item_->playbackBufferEmpty(), player_->currentTime().seconds());
    }

    const Case case_;
    std::shared_ptr<PlayerItem> item_;
    std::shared_ptr<Player> player_;
    std::shared_ptr<av::TimeObserver> observer_;
    Phase phase_ = Phase::Opening;
    bool seekPending_ = false;
    int pictureWait_ = 0;
};

struct Expected {
    double duration_s;
    double width, height;
    int rotation = 0;
    bool sound = true;
    bool mpegTs = false;
};

Expected expectedFor(Shape shape) {
    const mediagen::TestMp4Options o = recipeFor(shape).options;
    const bool turned = o.rotationDegrees % 180 != 0;
    const bool mpegTs = o.container == Container::MpegTs || recipeFor(shape).shift_s > 0;
    return {o.durationSeconds, o.video ? static_cast<double>(turned ? o.height : o.width) : 0,
            o.video ? static_cast<double>(turned ? o.width : o.height) : 0, o.rotationDegrees, o.audio, mpegTs};
}

void expectOpened(const CaseRun& run, const Expected& expected) {
    const auto& item = *run.item();
    ASSERT_EQ(item.status(), run.testCase().outcome == Outcome::FailsWhilePlaying ? PlayerItemStatus::Failed
                                                                                    : PlayerItemStatus::ReadyToPlay)
        << item.error().value_or("");
    // MPEG-TS states no length: it is found by reading its last packets, which a server that
    // sends only whole files offers only at the price of the whole file.
    const bool lengthUnknowable = expected.mpegTs && run.testCase().source == Source::NoRanges;
    if (lengthUnknowable) {
        EXPECT_TRUE(item.duration().isIndefinite() || std::abs(item.duration().seconds() - expected.duration_s) <= 0.1);
    } else {
        EXPECT_NEAR(item.duration().seconds(), expected.duration_s, 0.1);
    }
    EXPECT_EQ(item.presentationSize(), (av::PresentationSize{expected.width, expected.height}));
    if (expected.width > 0) {
        ASSERT_TRUE(run.firstPicture_s.has_value()) << "no first picture";
        EXPECT_LE(*run.firstPicture_s, 0.05) << "the first picture is the stream's start, at time 0";
        EXPECT_EQ(run.firstPictureRotation, expected.rotation);
    }
}

void expectSeeksLanded(const CaseRun& run, const Expected& expected) {
    ASSERT_GE(run.seeks.size(), run.testCase().seeks_s.size());
    const Source source = run.testCase().source;
    // A server that sends only whole files may refuse to start over: such a seek says it did not
    // get there, and the item plays on (as its end shows).
    const bool mayNotGetThere = source == Source::NoRanges || source == Source::NoRangesOnce;
    const auto unfinished = std::count_if(run.seeks.begin(), run.seeks.end(), [](const SeekResult& s) { return !s.finished; });
    if (source == Source::NoRangesOnce) {
        EXPECT_GT(unfinished, 0) << "a seek back on an input served once got there";
    }
    for (const SeekResult& seek : run.seeks) {
        SCOPED_TRACE("seek to " + std::to_string(seek.target_s));
        if (!seek.finished && mayNotGetThere) continue;
        EXPECT_TRUE(seek.finished);
        EXPECT_NEAR(seek.landed_s, seek.target_s, kLandingBound_s);
        if (expected.width > 0 && &seek - run.seeks.data() < static_cast<std::ptrdiff_t>(run.testCase().seeks_s.size())) {
            EXPECT_NEAR(seek.picture_s, seek.target_s, kPictureBound_s) << "the picture at the target shows";
        }
    }
}

// Time moves on only over data that has come, and the periodic observer never repeats a time.
void expectTimeFollowedTheData(const CaseRun& run) {
    const double duration_s = run.item()->duration().seconds();
    for (std::size_t i = 0; i < run.ticks.size(); ++i) {
        const Tick& tick = run.ticks[i];
        // Once the input has ended, the last picture stands until the stated end; a seek jumps
        // ahead of what was loaded for the old position.
        const bool inputComplete = tick.loadedEnd_s >= duration_s - 0.5;
        const bool jumped = run.testCase().seekWhilePlaying_s == tick.time_s;
        EXPECT_TRUE(jumped || tick.time_s <= (inputComplete ? duration_s : tick.loadedEnd_s) + 0.001)
            << "at tick " << i << ", " << tick.time_s << " s is beyond the data loaded up to " << tick.loadedEnd_s << " s";
        if (i > 0) {
            EXPECT_GT(tick.time_s, run.ticks[i - 1].time_s) << "a tick while time stood still";
        }
    }
    if (run.testCase().source == Source::Slow) {
        const bool stalled = std::any_of(run.bufferChanges.begin(), run.bufferChanges.end(), [](auto& c) { return c.first; });
        EXPECT_TRUE(stalled) << "playback never caught up with a server slower than the video";
    }
    for (std::size_t i = 0; i + 1 < run.bufferChanges.size(); ++i) {
        if (run.bufferChanges[i].first) {
            EXPECT_EQ(run.bufferChanges[i + 1].second, run.bufferChanges[i].second) << "time moved with the buffer empty";
        }
    }
}

// At another speed time follows the sound at that speed: over the second half of the play (the
// sound decoded before the speed changed has played by then) the media time per second of sound
// the device played is the speed asked for. The device's own count is the yardstick, not the
// loop's clock: a busy machine slows the device and the media alike, and a decoder that falls
// behind leaves silence, which moves time on at the speed too.
void expectSpeed(const CaseRun& run) {
    const double rate = run.testCase().rate;
    if (rate == 1) return;
    EXPECT_EQ(run.reportedRate, rate);
    ASSERT_TRUE(run.audioClock) << "no sound device moved time";
    const double duration_s = run.item()->duration().seconds();
    const auto from = std::find_if(run.ticks.begin(), run.ticks.end(), [&](const Tick& t) { return t.time_s >= duration_s / 2; });
    const auto to = std::find_if(from, run.ticks.end(), [&](const Tick& t) { return t.time_s >= duration_s - 0.1; });
    ASSERT_TRUE(from != run.ticks.end() && to != run.ticks.end()) << "too few ticks";
    const double played_s = static_cast<double>(to->deviceFrames - from->deviceFrames) / av::AudioOutput::kSampleRate;
    ASSERT_GT(played_s, 0.2) << "the device played " << played_s << " s over the second half";
    const double speed = (to->time_s - from->time_s) / played_s;
    // A tick and the device's count are read a device period apart at most, at either end.
    EXPECT_NEAR(speed / rate, 1, 0.1) << "media moved " << speed << " s per second of sound at rate " << rate;
}

void expectEnd(const CaseRun& run, const Expected& expected) {
    switch (run.testCase().outcome) {
        case Outcome::PlaysToEnd:
            EXPECT_EQ(run.ends, 1);
            EXPECT_EQ(run.failures, 0) << run.failure;
            EXPECT_NEAR(run.final_s, expected.duration_s, 0.1);
            if (expected.width > 0) {
                EXPECT_GE(run.lastPicture_s, expected.duration_s - 0.2) << "the last pictures show";
            }
            break;
        case Outcome::FailsWhilePlaying:
            EXPECT_EQ(run.ends, 0) << "a broken input played to its end";
            EXPECT_EQ(run.failures, 1);
            EXPECT_FALSE(run.failure.empty());
            EXPECT_LT(run.final_s, expected.duration_s - 0.5);
            EXPECT_TRUE(run.item()->error().has_value());
            break;
        case Outcome::FailsToOpen: break;
    }
    if (expected.sound && run.testCase().outcome != Outcome::FailsToOpen) {
        EXPECT_TRUE(run.audioClock) << "sound played through no device";
    }
}

}  // namespace

namespace {

void playTable(const std::vector<Case>& table, ns::Nanos limit_ns) {
    testsupport::RealMainLoop main;
    auto& clips = MatrixClips::shared();
    clips.make(Shape::Progressive);  // the slow server's pace is measured on it
    for (const Case& c : table) clips.make(c.shape);
    const auto& dir = clips.dir();
    Servers servers(dir);
    std::map<std::string, av::FFmpegEngine*> engines;
    const auto previous = av::MediaEngine::setFactory([&engines](const ns::URL& url, av::MediaEngine::Events events) {
        auto engine = std::make_unique<av::FFmpegEngine>(url, std::move(events));
        engines[url.absoluteString()] = engine.get();
        return engine;
    });
    std::vector<std::unique_ptr<CaseRun>> runs;
    for (const Case& c : table) {
        const ns::URL url = servers.address(c.source, dir, recipeFor(c.shape).file);
        runs.push_back(std::make_unique<CaseRun>(c, url));
        runs.back()->engine = engines[url.absoluteString()];
    }
    auto display = ns::RunLoop::main().scheduleTimer(
        kDisplayInterval_ns, true,
        [&](ns::Timer&) {
            for (auto& run : runs) run->step(ns::RunLoop::main().now());
        },
        ns::RunLoopMode::Common);

    const bool allDone = main.runUntil([&] { return std::all_of(runs.begin(), runs.end(), [](auto& r) { return r->done(); }); },
                                       limit_ns);

    display->invalidate();
    for (const auto& run : runs) {
        const Case& c = run->testCase();
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(run->done()) << "still going";
        const Expected expected = expectedFor(c.shape);
        if (c.outcome == Outcome::FailsToOpen) {
            EXPECT_EQ(run->item()->status(), PlayerItemStatus::Failed);
            EXPECT_TRUE(run->item()->error().has_value());
            EXPECT_EQ(run->ends, 0);
            continue;
        }
        expectOpened(*run, expected);
        expectSeeksLanded(*run, expected);
        expectTimeFollowedTheData(*run);
        expectEnd(*run, expected);
        expectSpeed(*run);
    }
    EXPECT_TRUE(allDone);
    runs.clear();
    av::MediaEngine::setFactory(previous);
}

}  // namespace

TEST(MediaMatrix, everyShapeFromEverySourceOpensSeeksAndEndsAsItReallyHappened) {
    playTable(cases(), 90 * ns::kNanosPerSecond);
}

TEST(MediaMatrix, everyShapeFromAServerWithoutRangesPlaysThroughAndSeeksOrSaysItCannot) {
    playTable(wholeFileCases(), 90 * ns::kNanosPerSecond);
}

TEST(MediaMatrix, aSegmentThatNeverComesFailsTheItemOnceItsReadsTimeOut) {
    playTable(stalledCases(), 60 * ns::kNanosPerSecond);
}
