/*
 * Checks the modified flag of two settings classes: setters raise it when a value really changes,
 * and Assign copies another object and returns the flag as it then stands.
 */
#include "shared/config/BallTrackingServer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace yuf;

TEST(BallTrackingServer, NewServerIsModifiedAndSettersCompare)
{
    TyufBallTrackingServer s;
    EXPECT_TRUE(s.Modified());
    EXPECT_EQ(s.PortNr(), 4101);
    // A new object starts out modified, so the flag is cleared first. Setting 4101 again then
    // changes nothing and leaves it clear.
    s.SetModified(false);
    s.SetPortNr(4101);
    EXPECT_FALSE(s.Modified());
    s.SetLPPPassword("pw");
    EXPECT_TRUE(s.Modified());
    EXPECT_EQ(s.GetLPPPassword(), "pw");
}

TEST(EPCConfig, AssignReportsDifferences)
{
    TyufEPCConfig a;
    a.SetDeviceName("HUB");
    a.SetIPAddress("10.0.0.5");
    a.SetPortNumber(2);
    a.SetUserPassword("u");
    a.SetAdminPassword("a");
    a.SetModified(false);

    TyufEPCConfig same;
    same.Assign(a);
    // The first Assign filled a new object, so its flag is cleared before assigning equal values.
    same.SetModified(false);
    EXPECT_FALSE(same.Assign(a)); // identical: the flag stays as it was
    same.SetModified(true);
    EXPECT_TRUE(same.Assign(a));

    TyufEPCConfig ov;
    ov.Assign(a);
    ov.SetUseOVhtml(true);
    ov.SetModified(false);
    EXPECT_TRUE(ov.Assign(a)); // differs only in UseOVhtml
    EXPECT_FALSE(ov.UseOVhtml());

    TyufEPCConfig c;
    c.Assign(a);
    c.SetModified(false);
    c.SetDeviceName("hub"); // texts compare exactly
    EXPECT_TRUE(c.Modified());

    EXPECT_EQ(TyufEPCConfig().UserName(), "User"); // the account that switches outlets
    TyufEPCConfig u;
    u.SetUserName("op");
    u.SetModified(false);
    EXPECT_TRUE(u.Assign(a));
    EXPECT_EQ(u.UserName(), "User");
}
