// Entries of features the kernel does not have stop with a message that
// names the feature and the entry, whether compiled code reaches them
// through the service vector or through an import fix-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel_init.h"
#include "kernel/loader/loader.h"
#include "kernel/vx_abi.h"
#include "test_front_end.h"

namespace {

struct Stop {
    uint32_t where;       // service slot or import id
    const char* message;  // what the batch programs print
};

// The entries ignore their arguments: a call without any is enough.
std::string stop_message(uintptr_t entry) {
    test_front_end().reset();
    auto call = reinterpret_cast<void (*)()>(entry);
    EXPECT_THROW(call(), FatalError);
    return test_front_end().output;
}

TEST(UnsupportedServices, ServiceSlotsStopNamingTheFeature) {
    const Stop stops[] = {
        {vx::SVC_INIT_ARRAY, "Array values are not supported (init_array).\n"},
    };
    std::vector<uint8_t> header(vx::HDR_SIZE);
    write_service_vector(header.data());
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.message);
        uint32_t entry;
        std::memcpy(&entry, header.data() + s.where, 4);
        EXPECT_EQ(stop_message(entry), s.message);
    }
}

}  // namespace
