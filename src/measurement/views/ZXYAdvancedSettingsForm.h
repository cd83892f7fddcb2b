#pragma once
// The tracking server's advanced settings window: a thin modeless window over
// TzxyAdvancedServerSettings. The grid shows the server's fields; the "..." button of a
// description renames the field, the "Selected" box selects it on the server, the button of the
// field-definition cell writes its ".ifd" file; "Tags To Database" copies the server's tags into
// the live antenna list. Closing the window frees it, its driver and its connection.
//
//   TzxyAdvancedServerSettingsForm::Execute(address, port, user, password, mainWindow);

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace yuf {

class IyufMeasurementControlCallBack;
class TzxyAdvancedServerSettings;

class TzxyAdvancedServerSettingsForm : public QWidget {
    Q_OBJECT
public:
    enum Column { colID, colDescription, colLength, colWidth, colLatitude, colLongitude, colRotation, colSelected,
                  colFieldDefinition, colCount };

    // Opens a new window, shown modeless and freed when closed. callback: the main window, or null
    // from the configuration dialog. fieldFolder: the client configuration's when empty.
    static TzxyAdvancedServerSettingsForm* Execute(const QString& ipAddress, std::int32_t controlPort,
                                                   const QString& userName, const QString& password,
                                                   IyufMeasurementControlCallBack* callback,
                                                   const QString& fieldFolder = {}, QWidget* parent = nullptr);

    TzxyAdvancedServerSettingsForm(const QString& ipAddress, std::int32_t controlPort, const QString& userName,
                                   const QString& password, IyufMeasurementControlCallBack* callback,
                                   const QString& fieldFolder = {}, QWidget* parent = nullptr);
    ~TzxyAdvancedServerSettingsForm() override;

    TzxyAdvancedServerSettings& Settings() const { return *FSettings; }
    QTableWidget* Grid() const { return FGrid; }
    QLabel* VersionLabel() const { return FServerVersion; }
    QPushButton* TagsButton() const { return FTagsToDatabase; }
    // The buttons of a row's description and field-definition cells.
    QPushButton* RenameButton(int row) const;
    QPushButton* FieldDefinitionButton(int row) const;

private:
    void refresh();

    std::unique_ptr<TzxyAdvancedServerSettings> FSettings;
    QLabel* FServerVersion = nullptr;
    QPushButton* FTagsToDatabase = nullptr;
    QTableWidget* FGrid = nullptr;
    bool FFilling = false;
};

} // namespace yuf
