// main() of the test programs built for Node. Under ASYNCIFY main returns
// to Node at the first sleep, and its real return later reaches no one:
// the result has to leave through exit().
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::exit(RUN_ALL_TESTS());
}
