/*
 * Lines take one path: AddText() stamps and formats them on the calling thread, then a queued call
 * runs insertLine() on the model's thread, which changes the rows and hands the same text to the
 * file logger. Since lines_ is touched without a lock, whatever reads or changes it belongs on
 * that thread. dateLock_ guards only the date that decides on the day separator, because AddText()
 * may run on several threads at once.
 */
#include "shared/log/LogWindowModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace yuf {

namespace {

bool onMainThread()
{
    // With no application object each thread counts as another one, so its lines get the " *"
    // mark.
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

const QString cApplicationStarted =
    QStringLiteral("---------------- Application started ------------------------");

} // namespace

TyufLogWindowModel::TyufLogWindowModel(const QString& logName, IClock* clock, QObject* parent)
    : QAbstractListModel(parent), logName_(logName), clock_(clock ? clock : &systemClock()),
      fileLogger_(std::make_unique<TyufFileLogger>())
{
    fileLogger_->SetName(logName);
    fileLogger_->Start();
    // Queued calls run on the thread the object belongs to, so a model created elsewhere has to
    // move. Qt does not move an object that has a parent.
    if (!parent && QCoreApplication::instance() && !onMainThread())
        moveToThread(QCoreApplication::instance()->thread());
}

TyufLogWindowModel::~TyufLogWindowModel()
{
    // The file logger writes what is still queued; queued lines for this window are dropped by Qt.
    fileLogger_.reset();
}

QString TyufLogWindowModel::formatLine(const QDateTime& time, const QString& text)
{
    return time.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(": ") + text.left(cMaxLineLength);
}

QString TyufLogWindowModel::daySeparator(const QDateTime& time)
{
    return QStringLiteral("-- ") + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char(' ')
           + QString(61, QLatin1Char('-'));
}

void TyufLogWindowModel::AddText(const QString& text)
{
    const QDateTime time = clock_->now();
    bool dayChange;
    {
        std::lock_guard<std::mutex> guard(dateLock_);
        dayChange = lastMessageDate_.isNull() || time.date() != lastMessageDate_;
        lastMessageDate_ = time.date();
    }
    QString line = formatLine(time, text);
    // Added after formatLine() has cut the text to 255 characters, so the mark survives on long
    // lines.
    if (!onMainThread())
        line += QStringLiteral(" *");
    QMetaObject::invokeMethod(
        this, [this, line, dayChange, time] { insertLine(line, dayChange, time); }, Qt::QueuedConnection);
}

void TyufLogWindowModel::insertLine(const QString& line, bool dayChange, const QDateTime& time)
{
    if (!fileLogger_)
        return;
    // Trimming comes before inserting, so the list may end above the limit: 1202 lines lose rows
    // 1200 and 1201, then a line and its separator make 1202 again.
    const int excess = static_cast<int>(lines_.size()) - cMaxLines;
    if (excess > 0) {
        const int first = static_cast<int>(lines_.size()) - excess;
        beginRemoveRows(QModelIndex(), first, static_cast<int>(lines_.size()) - 1);
        lines_.erase(lines_.begin() + first, lines_.end());
        endRemoveRows();
    }
    // The separator goes in before the line: it then stands below it in the newest-first list, and
    // ahead of it in the file.
    if (dayChange) {
        const QString separator = daySeparator(time);
        beginInsertRows(QModelIndex(), 0, 0);
        lines_.push_front(separator);
        endInsertRows();
        fileLogger_->Add(separator);
    }
    beginInsertRows(QModelIndex(), 0, 0);
    lines_.push_front(line);
    endInsertRows();
    fileLogger_->Add(line);
}

void TyufLogWindowModel::AppendLine(int index, const QString& text)
{
    if (index < 0 || index >= static_cast<int>(lines_.size()))
        return;
    lines_[static_cast<std::size_t>(index)] += text;
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
    // The file is only appended to, so it holds the line in its earlier form and again, in full,
    // with the addition.
    fileLogger_->Add(lines_[static_cast<std::size_t>(index)]);
}

void TyufLogWindowModel::Clear()
{
    beginResetModel();
    // The date of the last message stays, so the next line of the same day brings no new
    // separator.
    lines_.clear();
    endResetModel();
}

bool TyufLogWindowModel::IsEmpty() const
{
    return lines_.empty();
}

bool TyufLogWindowModel::SaveToFile(const QString& fileName) const
{
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& line : lines_) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

void TyufLogWindowModel::SetLogName(const QString& name)
{
    logName_ = name;
    fileLogger_->SetName(name);
    emit logNameChanged(name);
}

bool TyufLogWindowModel::SetLogToFile(const QString& fileName)
{
    const bool ok = fileLogger_->SetFilename(fileName);
    // Added even when the file could not be opened, so the window shows the start in either case.
    // It is queued, and so reaches the file logger after the name is set.
    AddText(cApplicationStarted);
    return ok;
}

QStringList TyufLogWindowModel::lines() const
{
    return QStringList(lines_.begin(), lines_.end());
}

int TyufLogWindowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TyufLogWindowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return lines_[static_cast<std::size_t>(index.row())];
    return {};
}

} // namespace yuf
