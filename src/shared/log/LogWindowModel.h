#pragma once
// The display-free part of a log window: lines from any thread, shown newest first, at most 1200
// older lines kept, a day separator before the first line of each day, every line mirrored to the
// window's own file logger. The widget (views/ShowTextDialog.h) is a list view over this model.
//
//   auto* log = new TyufLogWindowModel("Server log");
//   log->SetLogToFile(path);        // mirror file; adds the "Application started" line
//   log->AddText("something");      // any thread; from other threads it ends with " *"

#include "shared/log/FileLogger.h"
#include "shared/thread/Clock.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

namespace yuf {

class TyufLogWindowModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int cMaxLines = 1200;    // older lines kept before a new one is inserted
    static constexpr int cMaxLineLength = 255; // characters of a text that are kept

    explicit TyufLogWindowModel(const QString& logName, IClock* clock = nullptr,
                                QObject* parent = nullptr);
    ~TyufLogWindowModel() override;

    // Any thread. The line is time-stamped now and reaches the lines on the main thread (queued
    // even there, so lines keep their order); from another thread it ends with " *". The text is
    // taken literally.
    void AddText(const QString& text);
    // Main thread: appends `text` to line `index` (0 = newest) and mirrors the changed line.
    void AppendLine(int index, const QString& text);
    void Clear();
    bool IsEmpty() const;
    bool SaveToFile(const QString& fileName) const;

    QString LogName() const { return logName_; }
    void SetLogName(const QString& name);
    // Mirror file (empty: no mirroring), then AddText of the "Application started" line.
    bool SetLogToFile(const QString& fileName);
    TyufFileLogger& fileLogger() { return *fileLogger_; }

    // Newest first.
    QStringList lines() const;
    int lineCount() const { return static_cast<int>(lines_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static QString formatLine(const QDateTime& time, const QString& text);
    static QString daySeparator(const QDateTime& time);

signals:
    void logNameChanged(const QString& name);

private:
    void insertLine(const QString& line, bool dayChange, const QDateTime& time);

    QString logName_;
    IClock* clock_;
    std::unique_ptr<TyufFileLogger> fileLogger_;
    std::mutex dateLock_;
    QDate lastMessageDate_; // null until the first line
    std::deque<QString> lines_; // newest first
};

} // namespace yuf
