/*
 * Builds the feed card's views once, in the constructor, with sizes taken from the main screen's
 * width. It fills them from the record at each layout. The cover starts as the bundled logo on a
 * grey background until the record's cover image replaces it. Bundle pictures come from a
 * mutex-guarded cache keyed by file path, so every card shares one decoded copy.
 */
#include "app/QZVideoCell.h"

#include <map>
#include <mutex>

#include "app/UIColor+Hex.h"
#include "app/VideoModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/sdk/imagecache/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// Every card shows the same bundle pictures: each file is decoded once and its picture shared
// (a picture never changes once made), which also lets the renderer keep one scaled copy.
std::shared_ptr<ui::Image> bundleImage(const std::string& name) {
    // A missing resource answers nullptr, and callers accept that: the logo slot stays empty and
    // the play button gets a zero size.
    const auto path = ns::Bundle::mainBundle()->pathForResource(name, "png");
    if (!path) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<ui::Image>> decoded;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty entry the first time a path is seen. A file that fails to decode
    // leaves the entry empty, so it is tried again on the next call.
    auto& image = decoded[*path];
    if (!image) image = ui::Image::imageWithContentsOfFile(*path);
    return image;
}

}  // namespace

QZVideoCell::QZVideoCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    initSubView();
}

std::shared_ptr<QZVideoCell> QZVideoCell::initWithStyle(ui::TableViewCellStyle style,
                                                        std::optional<std::string> reuseIdentifier) {
    return std::make_shared<QZVideoCell>(style, std::move(reuseIdentifier));
}

// The row is width × 9.5/16 (0.0625 is 1/16). For a 375-point width that gives a 222.65625 row and
// a 212.65625 card.
double QZVideoCell::cardHeightForScreenWidth(double width) { return width * 9.5 * 0.0625 - 10; }

void QZVideoCell::initSubView() {
    const double W = ui::Screen::mainScreen().bounds().size.width;
    // The card keeps this height for its lifetime, so a later change of screen width does not
    // resize existing cards.
    const double A = cardHeightForScreenWidth(W);

    backView_ = ui::View::initWithFrame({0, 0, W, A});
    contentView()->addSubview(backView_);

    imgView_ = ui::ImageView::create(backView_->bounds());
    imgView_->setBackgroundColor(UIColor::hexStringToColor("#dbdbdb"));
    imgView_->setClipsToBounds(true);
    imgView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imgView_->setImage(bundleImage("logo"));
    imgView_->layer()->setShadowPath(ui::RoundedRectPath{imgView_->bounds()});
    backView_->addSubview(imgView_);

    const auto playImage = bundleImage("video_play_btn_bg@2x");
    const ui::Size s = playImage ? playImage->size() : ui::Size{};
    playBtn_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // Centres the button in the card. For example, a 60×60 image on a 375 width with a 212.66 card
    // puts the origin at (157.5, 76.33).
    playBtn_->setFrame({(W - s.width) * 0.5, (A - s.height) * 0.5, s.width, s.height});
    playBtn_->setBackgroundImage(playImage, ui::ControlStateBits::Normal);
    backView_->addSubview(playBtn_);

    titleLabel_ = ui::Label::create({15, 0, W - 30, 33});
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setFont(ui::Font::systemFontOfSize(17));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    backView_->addSubview(titleLabel_);
}

void QZVideoCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // With no record, nothing is reloaded or retitled.
    if (!model_) return;
    // Every layout with a record starts the load again, so a reused card never keeps the cover
    // of its previous row.
    loadCover();
    titleLabel_->setText(model_->title());
}

// model_ must be non-null here, which layoutSubviews checks before calling.
void QZVideoCell::loadCover() { sdk::setImageWithURL(imgView_, model_->cover(), nullptr); }
