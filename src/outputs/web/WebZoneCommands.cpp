// Commands that tell a browser the zones and categories by which the figures of the running
// recording are classified, and the refill of those sets from an analysis definition.
#include "outputs/web/WebCallbackSupport.h"
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include "database/analysis/AnalyzeDefs.h"

#include <stdexcept>

namespace yuf {

namespace {

// Replaces the target's zones instead of adding to them, so a second fill leaves no doubles.
// Source and target must be different objects, since clearing the target first would empty both.
void copyZones(TyufZones& target, const TyufZones& source)
{
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TyufZone& z = *source.Zone(i);
        target.AddZone(z.ID(), z.Min(), z.Max(), z.Weight(), z.Description(), z.Color(), z.Visible());
    }
}

// A leading entry of id 0 without description, colour or visibility, then the categories.
void copyCategories(TyufZones& target, const TyufdbCategories& source)
{
    target.Clear();
    target.AddZone(0, 0, 0, 0, QString(), clNone, false);
    // Bounds and weight are passed as 0. Because of the leading entry, the category at index i
    // lands at i + 1: three categories give four entries.
    for (int i = 0; i < source.GetObjectCount(); ++i) {
        const TyufdbCategory& c = *source.GetObjects(i);
        target.AddZone(c.ID, 0, 0, 0, c.Description, c.Color, c.Visible);
    }
}

// Writes entries under their stored ids, including the id 0 that copyCategories puts first. An
// empty set still yields its name with an empty array.
void writeConfigSet(TyufJsonWriter& w, const char* name, const TyufZones& zones, bool withRange)
{
    w.Name(name);
    w.BeginArray();
    for (int i = 0; i < zones.Count(); ++i) {
        const TyufZone& z = *zones.Zone(i);
        w.BeginObject();
        w.IntTextMember("ID", z.ID());
        w.Member("Description", z.Description());
        if (withRange) {
            w.FloatMember("MinValue", z.Min());
            w.FloatMember("MaxValue", z.Max());
        }
        w.FlagMember("Visible", z.Visible());
        w.Member("Color", ColorToHTML(z.Color()));
        w.EndObject();
    }
    w.EndArray();
}

// Entries numbered by their place in the list (1, 2, ...), not by their stored id.
void writeZoneInfo(TyufJsonWriter& w, const char* name, const TyufZones& zones)
{
    w.Name(name);
    w.BeginArray();
    for (int i = 0; i < zones.Count(); ++i) {
        const TyufZone& z = *zones.Zone(i);
        w.BeginObject();
        // Stored ids 4 and 7 go out as 1 and 2.
        w.IntTextMember("ID", i + 1);
        w.Member("Description", z.Description());
        w.Member("Color", ColorToHTML(z.Color()));
        w.EndObject();
    }
    w.EndArray();
}

// Reads the categories directly, without the leading entry of copyCategories, so the first real
// category is number 1. writeConfigSet sends stored ids instead, so a number from one answer need
// not mean the same category in the other.
void writeCategoryInfo(TyufJsonWriter& w, const char* name, const TyufdbCategories& categories)
{
    w.Name(name);
    w.BeginArray();
    for (int i = 0; i < categories.GetObjectCount(); ++i) {
        const TyufdbCategory& c = *categories.GetObjects(i);
        w.BeginObject();
        w.IntTextMember("ID", i + 1);
        w.Member("Description", c.Description);
        w.Member("Color", ColorToHTML(c.Color));
        w.EndObject();
    }
    w.EndArray();
}

// A null relative leaves that member out altogether, whereas an empty set would still write an
// empty array.
void writeZoneClasses(TyufJsonWriter& w, const char* name, const TyufZones& absolute, const TyufZones* relative)
{
    w.Name(name);
    w.BeginObject();
    writeZoneInfo(w, "absolute", absolute);
    if (relative)
        writeZoneInfo(w, "relative", *relative);
    w.EndObject();
}

} // namespace

// Each set is cleared and rebuilt from the definition, which is only read. Power zones are not
// carried over; GetZoneDefinitions sends those.
void FillWebConfiguration(TyufConfiguration& aConfig, TyufdbAnalyzeDef& aDef)
{
    copyZones(aConfig.SpeedZones, aDef.SpeedZonesAbsolute());
    // The relative set, unlike the other three zone sets, so after this fill the MinValue and
    // MaxValue that GetConfig sends are relative bounds.
    copyZones(aConfig.HeartZones, aDef.HeartbeatZonesRelative());
    copyZones(aConfig.AccelZones, aDef.AccelZonesAbsolute());
    copyZones(aConfig.DecelZones, aDef.DecelZonesAbsolute());
    copyCategories(aConfig.SprintCategories, aDef.SprintCategories());
    copyCategories(aConfig.AccelCategories, aDef.AccelerationCategories());
    copyCategories(aConfig.DecelCategories, aDef.DecelerationCategories());
}

// Has the callback update the held configuration; nothing is sent to a browser here. Without a
// callback the configuration stays as it was.
void TyufWebInterfaceServer::AfterConfigChanged()
{
    if (FCallBack)
        FCallBack->WebInterfaceGetConfig(FConfiguration.get());
}

void TyufWebInterfaceServer::GetConfig(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    // Updated on each request before anything is written, so the answer does not lag behind the
    // callback's data. Without a callback the sets already held are sent.
    if (FCallBack)
        FCallBack->WebInterfaceGetConfig(FConfiguration.get());
    const TyufConfiguration& c = *FConfiguration;
    w.Name(answer);
    w.BeginObject();
    writeConfigSet(w, "SpeedZones", c.SpeedZones, false);
    writeConfigSet(w, "HeartZones", c.HeartZones, true);
    writeConfigSet(w, "AccelZones", c.AccelZones, false);
    writeConfigSet(w, "DecelZones", c.DecelZones, false);
    writeConfigSet(w, "SprintCategories", c.SprintCategories, false);
    writeConfigSet(w, "AccelCategories", c.AccelCategories, false);
    writeConfigSet(w, "DecelCategories", c.DecelCategories, false);
    w.EndObject();
}

void TyufWebInterfaceServer::GetZoneDefinitions(std::string_view answer, const OrderedJson& /*payload*/,
                                                TyufJsonWriter& w)
{
    // Both checks come before the first write, so a request that fails here throws with nothing
    // added to w.
    if (!FCallBack)
        throw std::runtime_error("TyufWebInterfaceServer.GetZoneDefinitions: FCallback not assigned");
    TyufdbAnalyzeDef* def = FCallBack->WebInterfaceGetAnalDef();
    if (!def)
        throw std::runtime_error("No analysis definition: no recording is running");
    w.Name(answer);
    w.BeginObject();
    writeZoneClasses(w, "speed", def->SpeedZonesAbsolute(), &def->SpeedZonesRelative());
    writeZoneClasses(w, "heartbeat", def->HeartbeatZonesAbsolute(), &def->HeartbeatZonesRelative());
    writeZoneClasses(w, "acceleration", def->AccelZonesAbsolute(), &def->AccelZonesRelative());
    writeZoneClasses(w, "deceleration", def->DecelZonesAbsolute(), &def->DecelZonesRelative());
    // No relative set is passed for power, so its object holds "absolute" alone.
    writeZoneClasses(w, "power", def->PowerZonesAbsolute(), nullptr);
    writeCategoryInfo(w, "sprintcategories", def->SprintCategories());
    writeCategoryInfo(w, "acceleratiecategories", def->AccelerationCategories()); // spelled so on the wire
    writeCategoryInfo(w, "deceleratiecategories", def->DecelerationCategories());
    w.EndObject();
}

} // namespace yuf
