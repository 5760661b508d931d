// The preset-discovery factory: the factory programs, found in the bank the
// core scans beside the module, listed by name for hosts' preset browsers.
// A host loads one through preset-load with its program number as the key.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kor_clap.h"
#include "program_bank_scan.h"

namespace {

// A host reaches the listing in steps: the factory offers one provider, createProvider allocates
// it, its init declares a single location, and the metadata call for that location scans the bank
// and reports each program to the host's receiver. The bank lives only for that call, so every
// request scans again. The indexer pointer is the only state kept between calls, reached through
// provider_data, and destroy frees it with the provider.
const clap_preset_discovery_provider_descriptor providerDescriptor = {CLAP_VERSION_1_2, "org.kor041.velum-k.programs",
                                                                     "Velum K factory programs", "kor"};

struct Provider {
    clap_preset_discovery_provider provider;
    const clap_preset_discovery_indexer* indexer;
};

bool providerInit(const clap_preset_discovery_provider* p) {
    const auto* indexer = static_cast<Provider*>(p->provider_data)->indexer;
    // The programs belong to the plug-in rather than to files the host should open, so the
    // location carries no path.
    const clap_preset_discovery_location factory = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory programs",
                                                    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &factory);
}

void providerDestroy(const clap_preset_discovery_provider* p) { delete static_cast<Provider*>(p->provider_data); }

bool providerMetadata(const clap_preset_discovery_provider*, uint32_t kind, const char*,
                      const clap_preset_discovery_metadata_receiver* receiver) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) return false;
    // A bank is 56 KiB: too much for the stack of a host's indexing thread.
    std::unique_ptr<ProgramBank> bank(new (std::nothrow) ProgramBank());
    if (!bank) return false;
    const int32_t count = scanProgramBank(clapModulePath(), *bank);
    const clap_universal_plugin_id plugin = {"clap", korClapDescriptor.id};
    // Slot 0 is the user program and is left out. A count of 3 gives the keys "1", "2" and "3"; a
    // count of 0 lists nothing and still returns true.
    for (int32_t slot = 1; slot <= count; ++slot) {
        // The extra byte stays zero, so a name filling all 32 bytes is still terminated.
        char name[kNameCapacity + 1] = {0};
        std::memcpy(name, bank->slots[slot].programName, kNameCapacity);
        // Twelve bytes hold any int32: "-2147483648" is 11 characters and a NUL.
        char key[12];
        std::snprintf(key, sizeof key, "%d", int(slot));
        // The plug-in id and flags below apply to the preset begun here, so this call comes first;
        // a refusal ends the listing.
        if (!receiver->begin_preset(receiver, name, key)) break;
        receiver->add_plugin_id(receiver, &plugin);
        receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    }
    return true;
}

const void* providerExtension(const clap_preset_discovery_provider*, const char*) { return nullptr; }

uint32_t providerCount(const clap_preset_discovery_factory*) { return 1; }

const clap_preset_discovery_provider_descriptor* providerAt(const clap_preset_discovery_factory*, uint32_t index) {
    return index == 0 ? &providerDescriptor : nullptr;
}

const clap_preset_discovery_provider* createProvider(const clap_preset_discovery_factory*,
                                                     const clap_preset_discovery_indexer* indexer, const char* id) {
    if (!indexer || !id || std::strcmp(id, providerDescriptor.id) != 0) return nullptr;
    Provider* p = new (std::nothrow) Provider();
    if (!p) return nullptr;
    p->indexer = indexer;
    // provider_data points back at the allocation itself, which providerInit reads and
    // providerDestroy deletes.
    p->provider = {&providerDescriptor, p, providerInit, providerDestroy, providerMetadata, providerExtension};
    return &p->provider;
}

}  // namespace

const clap_preset_discovery_factory presetDiscoveryFactory = {providerCount, providerAt, createProvider};
