/*
 * Runs a private driver that logs in and turns its notifications into grid rows, a version text
 * and Changed signals. The login event triggers the request for the field list, the received list
 * rebuilds the rows, and the operator's actions use a row's ID to send requests back through the
 * same driver. Making a field definition works from a row's stored size and place and writes a
 * local file instead. Row numbers hold until the next field list arrives, because each list
 * replaces all the rows.
 */
#include "measurement/zxysettings/ZXYAdvancedSettings.h"

#include "measurement/control/MeasurementControl.h"
#include "measurement/zxy/ZXYSystem.h"
#include "model/field/DefaultFields.h"
#include "model/field/Field.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/FieldSettings.h"
#include "shared/system/FileUtils.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "shared/util/StrUtils.h"

#include <QFileInfo>

#include <exception>

namespace yuf {

QString ZXYFieldDefinitionFile(const QString& fieldName, const QString& fieldFolder)
{
    // Tested on the raw name, before cleaning can drop or join characters. The ".." test looks for
    // a substring, so "Pitch..2" is refused as well.
    if (fieldName.contains(QLatin1Char('/')) || fieldName.contains(QLatin1Char('\\'))
        || fieldName.contains(QLatin1String("..")))
        return {};
    QString clean;
    for (const QChar c : RemoveInvalidFileChar(fieldName))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    // Blanks are trimmed for this test alone; the file name keeps them. A lone "." would otherwise
    // become "..ifd".
    if (clean.trimmed().isEmpty() || clean == QLatin1String("."))
        return {};
    try {
        return GetAbsoluteFilenameInside(clean + QStringLiteral(".ifd"), fieldFolder);
    } catch (const EyufPathError&) {
        return {};
    }
}

TzxyAdvancedServerSettings::TzxyAdvancedServerSettings(const QString& ipAddress, std::int32_t controlPort,
                                                       const QString& userName, const QString& password,
                                                       IyufMeasurementControlCallBack* callback,
                                                       const QString& fieldFolder, QObject* parent)
    : QObject(parent), FCallback(callback), FFieldFolder(fieldFolder), FField(std::make_unique<TyufFieldSettings>()),
      FVersionText(tx("Server version"))
{
    // The settings object stands in for a session's field and carries just the server's address
    // and login.
    FField->SetSystemType(mstZXY);
    FField->SetZXYServerIPAddress(ipAddress);
    FField->SetZXYControlPort(controlPort);
    FField->SetZXYUsername(userName);
    FField->SetZXYPassword(password);
    FZXYSystem = std::make_unique<TyufZXYSystem>();
    // Callback, field and the connect-only switch are set before Initialize, which starts the
    // login with whatever is set by then.
    FZXYSystem->SetCallBack(this);
    FZXYSystem->SetField(FField.get());
    FZXYSystem->SetOnlyConnect(true);
    FZXYSystem->Initialize();
}

TzxyAdvancedServerSettings::~TzxyAdvancedServerSettings()
{
    // The driver was given a bare pointer to FField, so it must go first. reset() empties the
    // pointer before deleting, so a notification sent during the deletion fails the sender test in
    // MeasurementSystemNotifyEvent.
    FZXYSystem.reset();
    FField.reset();
}

QString TzxyAdvancedServerSettings::fieldFolder() const
{
    return cfg::IncludeTrailingPathDelimiter(FFieldFolder.isEmpty() ? ClientConfig().FieldDir() : FFieldFolder);
}

void TzxyAdvancedServerSettings::FieldsToGrid()
{
    FRows.clear();
    const QString folder = fieldFolder();
    for (const TyufZXYField& f : FZXYSystem->ZXYFields()) {
        RyufZXYFieldRow row{f.ID, f.FieldName, f.Length, f.Width, f.Latitude, f.Longitude, f.Rotation, f.Selected, {}};
        const QString file = ZXYFieldDefinitionFile(f.FieldName, folder);
        // The column stays empty both for a name that gives no file and for a file that does not
        // exist yet.
        if (!file.isEmpty() && QFileInfo::exists(file))
            row.FieldDefinition = QFileInfo(file).fileName();
        FRows.push_back(std::move(row));
    }
}

void TzxyAdvancedServerSettings::MeasurementSystemNotifyEvent(TyufMeasurementSystem* sender, std::int32_t notifyId,
                                                              const QString& message)
{
    if (sender != FZXYSystem.get())
        return;
    switch (notifyId) {
    case zxyEventLoggedIn:
        FZXYSystem->GetFieldList();
        break;
    case zxyEventFieldsReceived:
        FieldsToGrid();
        // While the version is unknown this call also requests it and returns "", so the text ends
        // after the colon until zxyEventSystemVersionReceived fills it in.
        FVersionText = tx("System version: ") + FZXYSystem->GetSystemVersion();
        emit Changed();
        break;
    case zxyEventSystemVersionReceived:
        FVersionText = tx("System version: ") + FZXYSystem->GetSystemVersion();
        emit Changed();
        break;
    default:
        break;
    }
    // Passed on last and for all ids, so the owner finds the rows and the version text already
    // updated.
    if (FCallback)
        FCallback->MeasurementControlNotifyEvent(sender, notifyId, message);
}

TyufAntennaList* TzxyAdvancedServerSettings::GetAntennaList()
{
    return FCallback ? FCallback->GetAntennaList() : nullptr;
}

void TzxyAdvancedServerSettings::RenameField(int row)
{
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return;
    // A copy is edited, so a cancelled question leaves the row as it was.
    QString name = FRows[static_cast<std::size_t>(row)].Description;
    if (UserInteraction().InputQuery(tx("Change field name"), tx("New name"), name))
        FZXYSystem->SaveFieldName(FRows[static_cast<std::size_t>(row)].ID, name);
}

void TzxyAdvancedServerSettings::SelectField(int row, bool checked)
{
    if (row < 0 || row >= static_cast<int>(FRows.size()) || !checked)
        return;
    FZXYSystem->SetSelectedField(FRows[static_cast<std::size_t>(row)].ID);
}

bool TzxyAdvancedServerSettings::CreateFieldDefinition(int row)
{
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return false;
    RyufZXYFieldRow& r = FRows[static_cast<std::size_t>(row)];
    const QString file = ZXYFieldDefinitionFile(r.Description, fieldFolder());
    if (file.isEmpty()) {
        UserInteraction().ShowMessage(
            umkError, tx("The field name \"%1\" cannot be the name of a field definition file").arg(r.Description));
        return false;
    }
    IyufUserInteraction& ask = UserInteraction();
    if (QFileInfo::exists(file) && !ask.Confirm(tx("Overwrite existing field definition file?")))
        return false;
    try {
        // Metres become whole millimetres before the range tests: 105 m by 68 m gives 105000 and
        // 68000.
        const std::int32_t lengthMM = RoundInt32(r.Length * 1000);
        const std::int32_t widthMM = RoundInt32(r.Width * 1000);
        if ((widthMM < cMinWidthMM || widthMM > cMaxWidthMM)
            && !ask.Confirm(tx("The width of the pitch is not between FIFA dimensions 45m-90m, continue?")))
            return false;
        if ((lengthMM < cMinLengthMM || lengthMM > cMaxLengthMM)
            && !ask.Confirm(tx("The length of the pitch is not between FIFA dimensions 90m-120m, continue?")))
            return false;
        TyufField field;
        FieldSoccerDefault(field, lengthMM, widthMM);
        // Integer halves: 105000 by 68000 shifts by 52500 and 34000, and an odd size loses half a
        // millimetre.
        field.Transpose(lengthMM / 2, widthMM / 2);
        RyufGPSPosition origin;
        origin.Latitude = r.Latitude;
        origin.Longitude = r.Longitude;
        // The row holds degrees and the position takes radians: 90 becomes about 1.5708.
        origin.Direction = r.Rotation * cPi / 180;
        field.SetGPSFieldLocation(origin);
        field.SaveToFile(file);
    } catch (const std::exception& e) {
        ask.ShowMessage(umkError, QString::fromUtf8(e.what()));
        return false;
    }
    // Set after the save has succeeded, so a failed write leaves the row's old entry.
    r.FieldDefinition = QFileInfo(file).fileName();
    emit Changed();
    return true;
}

void TzxyAdvancedServerSettings::TagsToDatabase() { FZXYSystem->GetTagData(); }

} // namespace yuf
