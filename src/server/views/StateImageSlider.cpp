/*
 * Shows one picture of a list in a label, chosen by the tag; both SetTag and a click go through
 * showImage, which settles on the tag's picture.
 */
#include "server/views/StateImageSlider.h"

#include <QMouseEvent>

#include <utility>

namespace yuf {

TyufStateImageSlider::TyufStateImageSlider(std::vector<QPixmap> anImages, QWidget* aParent)
    : QLabel(aParent), FImages(std::move(anImages))
{
    showImage(0);
}

void TyufStateImageSlider::SetTag(std::int32_t aTag)
{
    FTag = aTag;
    showImage(aTag);
}

void TyufStateImageSlider::mousePressEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() == Qt::LeftButton && !FImages.empty())
        showImage((FShown + 1) % static_cast<std::int32_t>(FImages.size()));
    QLabel::mousePressEvent(anEvent);
}

void TyufStateImageSlider::showImage(std::int32_t anIndex)
{
    // A change of the shown image goes back to the tag's image.
    FShown = anIndex == FTag ? anIndex : FTag;
    // A tag without a picture, such as -1, or 4 when there are four images, leaves the label
    // blank.
    if (FShown >= 0 && FShown < static_cast<std::int32_t>(FImages.size()))
        setPixmap(FImages[static_cast<std::size_t>(FShown)]);
    else
        clear();
}

} // namespace yuf
