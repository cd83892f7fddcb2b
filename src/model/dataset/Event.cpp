#include "model/dataset/Event.h"

#include "model/dataset/Dataset.h"

#include <cmath>

namespace yuf {

// ---- qualifiers -------------------------------------------------------------------------------------

TyufEventQualifier* TyufEventQualifiers::New()
{
    FItems.push_back(std::make_unique<TyufEventQualifier>());
    return FItems.back().get();
}

TyufEventQualifier* TyufEventQualifiers::Add(std::int32_t anID, const QString& aDescription, const QString& aValue)
{
    if (anID != 0)
        if (TyufEventQualifier* q = ItemByID(anID))
            return q;
    TyufEventQualifier* q = New();
    q->ID = anID;
    q->Description = aDescription;
    q->Value = aValue;
    return q;
}

std::int32_t TyufEventQualifiers::IndexOf(const QString& aDescription) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Description.compare(aDescription, Qt::CaseInsensitive) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

TyufEventQualifier* TyufEventQualifiers::ItemByID(std::int32_t anID) const
{
    for (const auto& q : FItems)
        if (q->ID == anID)
            return q.get();
    return nullptr;
}

// ---- event ------------------------------------------------------------------------------------------

TyufEvent::TyufEvent(TyufDataset* aDataSet, std::int32_t anID) : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID) {}

TyufEvent::~TyufEvent() = default;

void TyufEvent::changed()
{
    if (FDataSet)
        FDataSet->notifyEventChanged(this);
}

void TyufEvent::setTimeStart(std::int32_t v)
{
    if (v == FTimeStart)
        return;
    FTimeStart = v;
    changed();
}

void TyufEvent::setTimeEnd(std::int32_t v)
{
    if (v == FTimeEnd)
        return;
    FTimeEnd = v;
    changed();
}

void TyufEvent::setSymbol(std::int32_t v)
{
    if (v == FSymbol)
        return;
    FSymbol = v;
    changed();
}

void TyufEvent::setAthleteID(std::int32_t v)
{
    if (v == FAthleteID)
        return;
    FAthleteID = v;
    changed();
}

void TyufEvent::setTargetID(std::int32_t v)
{
    if (v == FTargetID)
        return;
    FTargetID = v;
    changed();
}

void TyufEvent::setXinM(double v)
{
    if (v == FXinM && !std::isnan(v))
        return;
    FXinM = v;
    changed();
}

void TyufEvent::setYinM(double v)
{
    if (v == FYinM && !std::isnan(v))
        return;
    FYinM = v;
    changed();
}

void TyufEvent::SetLabelsText(const QString& aText)
{
    QStringList labels;
    for (const QString& line : aText.split(QLatin1Char('\n'))) {
        const QString label = line.trimmed();
        if (!label.isEmpty() && !labels.contains(label))
            labels << label;
    }
    labels.sort();
    FLabels = labels;
}

QString TyufEvent::LabelsText() const
{
    QString text;
    for (const QString& l : FLabels)
        text += l + QStringLiteral("\r\n");
    return text;
}

void TyufEvent::SetValues(TyufEventSource aSource, std::int32_t aStart, std::int32_t anEnd, std::int32_t anAthleteID,
                          std::int32_t aTargetID, double aX, double aY, std::int32_t aSymbol, const QString& aLabel,
                          TyufEventKind aKind)
{
    FSource = aSource;
    FTimeStart = aStart < 0 ? 0 : aStart;
    FTimeEnd = anEnd > 0 ? anEnd : FTimeStart.load();
    FAthleteID = anAthleteID;
    FTargetID = aTargetID;
    FXinM = aX;
    FYinM = aY;
    FSymbol = aSymbol;
    SetLabelsText(aLabel);
    FEventType = static_cast<std::int32_t>(aKind);
}

std::int32_t TyufEvent::Duration() const
{
    const std::int32_t d = FTimeEnd - FTimeStart;
    return d < 0 ? 1 : d;
}

} // namespace yuf
