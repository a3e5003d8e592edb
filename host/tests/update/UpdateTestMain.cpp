// The update tests' own main: the HTTP client runs a Qt event loop for each request, which Qt
// allows only once an application object exists.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
