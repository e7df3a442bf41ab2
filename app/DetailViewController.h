#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class RJPlayer;
class VideoModel;

namespace ns {
class Notification;
}
namespace ui {
class Button;
class View;
}  // namespace ui

// A screen that plays one record in a black video area at its top, with the player in its detail
// mode. Whoever shows it sets the record (and, to hand over a playing player, the player) and then
// calls reloadData once. It follows the player to full screen and back and releases it at the end
// of the video. Made with make_shared (its observers hold it weakly); main thread only.
class DetailViewController : public ui::ViewController {
public:
    static constexpr double kVideoTop = 20;
    static constexpr double kVideoHeight = 140;

    static std::shared_ptr<DetailViewController> init();
    ~DetailViewController() override;

    void viewDidLoad() override;

    // The entry: observes the player, turns white and plays the record or takes over the player.
    // Every call registers the observers again.
    void reloadData();
    void addObserver();
    // Plays the record in the video area, in a new player or the one it holds; the sender is unused.
    void startPlayVideo(ui::Button* sender);
    void toDetial();
    void toCell();
    void toFullScreenWithInterfaceOrientation(long orientation);
    void videoDidFinished(const ns::Notification& notification);
    void fullScreenBtnClick(const ns::Notification& notification);
    void releaseVKPlayer();

    const std::shared_ptr<RJPlayer>& rjPlayer() const { return rjPlayer_; }
    void setRjPlayer(std::shared_ptr<RJPlayer> player) { rjPlayer_ = std::move(player); }
    const std::shared_ptr<VideoModel>& model() const { return model_; }
    void setModel(std::shared_ptr<VideoModel> model) { model_ = std::move(model); }
    const std::shared_ptr<ui::View>& videoView() const { return videoView_; }
    void setVideoView(std::shared_ptr<ui::View> view) { videoView_ = std::move(view); }

private:
    std::shared_ptr<DetailViewController> self();

    std::shared_ptr<RJPlayer> rjPlayer_;
    std::shared_ptr<VideoModel> model_;
    std::shared_ptr<ui::View> videoView_;
};
