// Any bytes as a form file: reading must never overrun, keep names short,
// and the presets it leaves must build finite wave tables.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "waveform.h"
#include "form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<FormBank> bank(new FormBank());
    std::memset(static_cast<void*>(bank.get()), 0, sizeof(FormBank));
    readFormText(*bank, reinterpret_cast<const char*>(data), size);

    for (const auto& name : bank->formNames)
        if (strnlen(name, sizeof name) > 31) std::abort();
    static std::vector<float> table(4410);
    for (int preset : {0, 1, 63}) {
        clearWave(4410, table.data());
        for (const FormComponent& c : bank->forms[preset].components) addComponent(c, 4410, table.data());
        normaliseWave(4410, table.data());
        for (float s : table)
            if (!std::isfinite(s) || std::fabs(s) > 1.0f) std::abort();
    }
    return 0;
}
