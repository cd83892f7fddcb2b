// The window's "Configuration" action on a real controller: the dialog's edits are applied after
// OK only, and a connection string that cannot connect stops it with an error box.
#include "server/ServerTestSupport.h"

#include "server/config/ServerConfigEditor.h"
#include "shared/db/ConnectionString.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

namespace yuf::test {

TEST(ConfigurationAction, EditsAreAppliedAfterOkOnly)
{
    ControllerFixture f;
    f.server->SetEnableRemoteControl(true);
    f.server->SetFieldSelectionRequired(true);
    f.server->SetMeasurementPitchCanChange(true);
    f.AddField("North");
    auto c = f.Make();
    c->Create();
    ASSERT_EQ(c->State().PitchItems, QStringList{"North"});

    auto addPitch = [&](const QString& name, bool ok) {
        return [&f, name, ok] {
            TyufServerConfigEditor editor(*f.server, f.dir.qpath() + "/fields");
            editor.AddPitch(name);
            if (ok)
                editor.Save();
            return ok;
        };
    };
    EXPECT_FALSE(c->ConfigurationClick(addPitch("West", false)));
    EXPECT_EQ(c->State().PitchItems, QStringList{"North"});
    EXPECT_TRUE(c->ConfigurationClick(addPitch("East", true)));
    EXPECT_EQ(c->State().PitchItems, (QStringList{"East", "North"}));

    // A connection string that cannot connect: an error box, nothing applied.
    ScriptedOperator op;
    const QString unreachable =
        CreateConectionString(csPostgreSQLProvider, "127.0.0.1,1", "nodb", "someone", "pw-1", false);
    EXPECT_FALSE(c->ConfigurationClick([&] {
        TyufServerConfigEditor editor(*f.server, f.dir.qpath() + "/fields");
        editor.AddPitch("South");
        editor.Database().SetConnectionString(unreachable);
        editor.Save();
        return true;
    }));
    EXPECT_EQ(op.messages.value(0), "Could not connect to the database. Please setup the right connection and try again");
    EXPECT_EQ(c->State().PitchItems, (QStringList{"East", "North"}));
}

} // namespace yuf::test
