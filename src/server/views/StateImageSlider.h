#pragma once
// A status-bar image slider: a click steps to its next image, but whenever the shown image changes
// it returns to the image its tag names, so clicking never changes the state shown. The tag is
// the controller's state number.

#include <QLabel>
#include <QPixmap>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufStateImageSlider final : public QLabel {
public:
    // One picture per state number.
    TyufStateImageSlider(std::vector<QPixmap> anImages, QWidget* aParent);
    std::int32_t Tag() const { return FTag; }
    void SetTag(std::int32_t aTag);
    std::int32_t ShownImage() const { return FShown; }

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;

private:
    void showImage(std::int32_t anIndex);
    std::vector<QPixmap> FImages;
    std::int32_t FTag = 0;
    std::int32_t FShown = -1;
};

} // namespace yuf
