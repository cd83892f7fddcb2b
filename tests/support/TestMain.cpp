// Shared main of every test program: an application object exists before any test runs,
// so sockets, timers and queued calls work as in the server, and every ranked lock taken out of
// the documented order fails the test that took it.
#include "shared/thread/RankedMutex.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef YUF_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef YUF_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    yuf::TyufLockRanks::SetViolationHandler([](const char* taking, int takingRank, const char* holding,
                                               int holdingRank) {
        if (takingRank < 0)
            ADD_FAILURE() << "lock order: waiting for " << taking << " while holding " << holding;
        else
            ADD_FAILURE() << "lock order: taking " << taking << " (rank " << takingRank << ") while holding "
                          << holding << " (rank " << holdingRank << ")";
    });
    yuf::TyufLockRanks::SetChecking(true);
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
