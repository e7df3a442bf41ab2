#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

class VideoModel;

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// The feed's card: the cover, the title over its top edge and a play button in its centre, all in
// backView, which is also where a player goes. Its geometry follows the main screen's width at
// construction; it shows a new record at its next layout.
class QZVideoCell : public ui::TableViewCell {
public:
    QZVideoCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    static std::shared_ptr<QZVideoCell> initWithStyle(ui::TableViewCellStyle style,
                                                      std::optional<std::string> reuseIdentifier);

    // The card's height for a screen width: the row height less the 10-point gap below each card.
    static double cardHeightForScreenWidth(double width);

    void layoutSubviews() override;

    const std::shared_ptr<VideoModel>& model() const { return model_; }
    void setModel(std::shared_ptr<VideoModel> model) { model_ = std::move(model); }
    const std::shared_ptr<ui::ImageView>& imgView() const { return imgView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& playBtn() const { return playBtn_; }
    const std::shared_ptr<ui::View>& backView() const { return backView_; }

private:
    void initSubView();
    void loadCover();

    std::shared_ptr<VideoModel> model_;
    std::shared_ptr<ui::ImageView> imgView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> playBtn_;
    std::shared_ptr<ui::View> backView_;
};
