/*
 * Prints a CLAP module's descriptor, parameter table and preset list as text. printClapInfo reads
 * the first two from the live instance, while the presets come from the module's own discovery
 * factory through discoverPresets. There the code plays both host roles of the protocol: a
 * provider declares its locations to the indexer during init, and get_metadata then reports
 * presets to the receiver. Both roles reach the same local state through their data pointers, so
 * the calls must keep that order.
 */
#include "clap_info.h"

#include <utility>
#include <vector>

namespace {

using Presets = std::vector<std::pair<std::string, std::string>>;   // load key, name

// The presets of every provider's plug-in locations, as an indexer lists them.
Presets discoverPresets(const ClapModule& module) {
    Presets presets;
    const auto* factory =
        static_cast<const clap_preset_discovery_factory*>(module.entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    // A module without preset discovery gives an empty list, not an error.
    if (!factory) return presets;
    // The callbacks are plain C function pointers, so their lambdas cannot capture; this state
    // reaches them through indexer_data and receiver_data instead.
    struct Found {
        std::vector<clap_preset_discovery_location> locations;
        Presets* presets;
    } found{{}, &presets};
    clap_preset_discovery_indexer indexer{};
    indexer.version = CLAP_VERSION_1_2;
    indexer.name = "korhost";
    indexer.indexer_data = &found;
    indexer.declare_filetype = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) {
        return true;
    };
    indexer.declare_location = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l) {
        // Copies the record but not the strings it points to, so the list is used up before the
        // provider is destroyed.
        static_cast<Found*>(i->indexer_data)->locations.push_back(*l);
        return true;
    };
    indexer.declare_soundpack = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) {
        return true;
    };
    clap_preset_discovery_metadata_receiver receiver{};
    receiver.receiver_data = &found;
    receiver.on_error = [](const clap_preset_discovery_metadata_receiver*, int32_t, const char*) {};
    receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key) {
        // The load key goes first in the pair although the callback gets the name first. Null
        // becomes "" because a std::string cannot be built from a null pointer.
        static_cast<Found*>(r->receiver_data)->presets->emplace_back(key ? key : "", name ? name : "");
        return true;
    };
    // These stay empty but must be set, since a provider may call them and a null pointer would
    // crash.
    receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver*, const clap_universal_plugin_id*) {};
    receiver.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_flags = [](const clap_preset_discovery_metadata_receiver*, uint32_t) {};
    receiver.add_creator = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_description = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_timestamps = [](const clap_preset_discovery_metadata_receiver*, uint64_t, uint64_t) {};
    receiver.add_feature = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.add_extra_info = [](const clap_preset_discovery_metadata_receiver*, const char*, const char*) {};
    for (uint32_t p = 0; p < factory->count(factory); ++p) {
        const auto* provider = factory->create(factory, &indexer, factory->get_descriptor(factory, p)->id);
        if (!provider) continue;
        // Locations belong to one provider, so the next must not be asked about them; presets keep
        // accumulating.
        found.locations.clear();
        // Only locations inside the plug-in are queried, so presets kept as files are not listed.
        if (provider->init(provider))
            for (const auto& l : found.locations)
                if (l.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
                    provider->get_metadata(provider, l.kind, l.location, &receiver);
        provider->destroy(provider);
    }
    return presets;
}

}  // namespace

void printClapInfo(const ClapModule& module, ClapInstance& instance, FILE* out) {
    const clap_plugin_descriptor& d = *instance.plugin->desc;
    std::fprintf(out, "format:         CLAP %u.%u.%u\n", d.version.major, d.version.minor, d.version.revision);
    std::fprintf(out, "id:             %s\n", d.id);
    std::fprintf(out, "name:           %s\n", d.name);
    std::fprintf(out, "vendor:         %s\n", d.vendor);
    std::fprintf(out, "version:        %s\n", d.version_text);
    std::string features;
    // The list ends with a null pointer, and the array pointer itself may be null; both give an
    // end to the loop.
    for (const char* const* f = d.features; f && *f; ++f) features += std::string(features.empty() ? "" : " ") + *f;
    std::fprintf(out, "features:       %s\n", features.c_str());
    const uint32_t count = instance.params ? instance.params->count(instance.plugin) : 0;
    std::fprintf(out, "parameters:     %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info p{};
        if (!instance.params->get_info(instance.plugin, i, &p)) continue;
        // Starts empty, so a default that the plug-in writes no text for prints as blank.
        char text[64] = "";
        instance.params->value_to_text(instance.plugin, p.id, p.default_value, text, sizeof text);
        std::fprintf(out, "  %3u  %-20s %-20s %g..%g, default %s\n", p.id, p.name, p.module, p.min_value,
                     p.max_value, text);
    }
    const Presets presets = discoverPresets(module);
    std::fprintf(out, "programs:\n");
    for (const auto& p : presets) std::fprintf(out, "  %3s  %s\n", p.first.c_str(), p.second.c_str());
}
