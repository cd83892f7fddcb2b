#pragma once
// The advanced server settings of a tracking server, without their window: a private driver that
// only connects and logs in lists the server's fields; the operator renames a field, selects the
// server's active field, makes a field definition file (".ifd", default soccer markings of the
// field's size and place) for a field, and copies the MAC addresses of the server's tags into the
// live antenna list ("Tags To Database"). Questions go through the user-interaction port.
//
//   auto settings = std::make_unique<TzxyAdvancedServerSettings>(address, port, user, password, mainWindow);
//   connect(settings.get(), &TzxyAdvancedServerSettings::Changed, view, &View::redraw);
//   settings->SelectField(row, true);
//
// Everything runs on the main thread; the driver's notifications arrive there.

#include "measurement/base/MeasurementSystem.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class IyufMeasurementControlCallBack;
class TyufFieldSettings;
class TyufZXYSystem;

// One row of the field grid.
struct RyufZXYFieldRow {
    std::int32_t ID = 0;
    QString Description; // the field's name on the server
    double Length = 0;   // m
    double Width = 0;    // m
    double Latitude = 0; // degrees
    double Longitude = 0;
    double Rotation = 0; // degrees
    bool Selected = false;
    QString FieldDefinition; // "<name>.ifd" when that file exists in the field folder
};

// The field definition file of a server field in the field folder: the name with the characters
// that files cannot have removed, ".ifd", resolved inside the folder. Empty for a name that would
// leave the folder or give no name (separators, "..", nothing left).
QString ZXYFieldDefinitionFile(const QString& fieldName, const QString& fieldFolder);

class TzxyAdvancedServerSettings : public QObject, public IyufMeasurementSystemCallback {
    Q_OBJECT
public:
    // FIFA bounds of a pitch, mm (the bounds themselves are accepted without asking).
    static constexpr std::int32_t cMinWidthMM = 45000, cMaxWidthMM = 90000;
    static constexpr std::int32_t cMinLengthMM = 90000, cMaxLengthMM = 120000;

    // Connects at once. callback: the main window (notifications and the live antenna list);
    // null from the configuration dialog. It must outlive this object or be cleared first.
    // fieldFolder: where field definitions are; the client configuration's when empty.
    TzxyAdvancedServerSettings(const QString& ipAddress, std::int32_t controlPort, const QString& userName,
                               const QString& password, IyufMeasurementControlCallBack* callback,
                               const QString& fieldFolder = {}, QObject* parent = nullptr);
    // Frees the driver first (its connection closes).
    ~TzxyAdvancedServerSettings() override;

    void SetCallback(IyufMeasurementControlCallBack* callback) { FCallback = callback; }
    TyufZXYSystem& Driver() const { return *FZXYSystem; }

    const std::vector<RyufZXYFieldRow>& Rows() const { return FRows; }
    // "Server version" until the server said, then "System version: " and its version.
    const QString& VersionText() const { return FVersionText; }

    // The operator's actions on a row of the grid (nothing for a row that does not exist).
    // Asks for the new name ("Change field name") and sends it; the grid changes with the
    // server's answer.
    void RenameField(int row);
    // A checked box asks the server to select that field; unchecking sends nothing.
    void SelectField(int row, bool checked);
    // Writes the field definition file; false when it was not written (a question answered No,
    // a name that gives no file, a failed write, which is shown).
    bool CreateFieldDefinition(int row);
    // Asks the server for its tags; their MAC addresses go into the live antenna list.
    void TagsToDatabase();

    // ---- IyufMeasurementSystemCallback ----
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec&) override {}
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem* sender, std::int32_t notifyId, const QString& message) override;
    TyufAntennaList* GetAntennaList() override;

signals:
    // The grid or the version text changed.
    void Changed();

private:
    void FieldsToGrid();
    QString fieldFolder() const;

    IyufMeasurementControlCallBack* FCallback = nullptr;
    QString FFieldFolder;
    std::unique_ptr<TyufFieldSettings> FField;
    std::unique_ptr<TyufZXYSystem> FZXYSystem;
    std::vector<RyufZXYFieldRow> FRows;
    QString FVersionText;
};

} // namespace yuf
