// The module's entry points and class factory, as a host sees them.
#include "limiter_instance.h"
#include "module_paths.h"

#include "ambvst/plugin_ids.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::product;

TEST(Factory, DescribesTheMakerWithUnicodeSupport) {
    const PFactoryInfo info = product().factoryInfo();
    EXPECT_STREQ(info.vendor, "Brasquel");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
}

TEST(Factory, OffersTheProcessorClassFirst) {
    const auto classes = product().classes();
    ASSERT_GE(classes.size(), 1u);
    const norvikhost::ClassInfo& processor = classes.front();
    EXPECT_EQ(processor.classId, ambvst::processorId());
    EXPECT_EQ(processor.cardinality, PClassInfo::kManyInstances);
    EXPECT_EQ(processor.category, "Audio Module Class");
    EXPECT_EQ(processor.name, "NORVIK QUENMAR MASTERING LIMITER");
    EXPECT_EQ(processor.flags, 0u);
    EXPECT_EQ(processor.subCategories, "Fx|Dynamics");
    EXPECT_EQ(processor.vendor, "");
    EXPECT_EQ(processor.version, "1.2.0");
    EXPECT_EQ(processor.sdkVersion, "VST 3.8.1");
    const auto registrations = std::count_if(classes.begin(), classes.end(), [](const norvikhost::ClassInfo& info) {
        return info.classId == ambvst::processorId();
    });
    EXPECT_EQ(registrations, 1);
}

TEST(Factory, OffersTheControllerClassSecond) {
    const auto classes = product().classes();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].classId, ambvst::processorId());
    const norvikhost::ClassInfo& controller = classes[1];
    EXPECT_EQ(controller.classId, ambvst::controllerId());
    EXPECT_EQ(controller.cardinality, PClassInfo::kManyInstances);
    EXPECT_EQ(controller.category, "Component Controller Class");
    EXPECT_EQ(controller.name, "NORVIK QUENMAR MASTERING LIMITER Controller");
    EXPECT_EQ(controller.flags, 0u);
    EXPECT_EQ(controller.subCategories, "");
    EXPECT_EQ(controller.vendor, "");
    EXPECT_EQ(controller.version, "1.2.0");
    EXPECT_EQ(controller.sdkVersion, "VST 3.8.1");
    IPtr<IEditController> created = product().create<IEditController>(ambvst::controllerId());
    ASSERT_TRUE(created);
    ASSERT_EQ(created->initialize(nullptr), kResultOk);
    EXPECT_EQ(created->getParameterCount(), 73);
    created->terminate();
}

TEST(Factory, HandsOutOneFactoryWithAReferencePerCall) {
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    const auto getFactory = product().library().function<GetFactory>("GetPluginFactory");
    ASSERT_NE(getFactory, nullptr);
    const int32 classes = product().factory()->countClasses();
    IPtr<IPluginFactory> again = owned(getFactory());
    EXPECT_EQ(again.get(), product().factory());
    EXPECT_EQ(again->countClasses(), classes) << "a second call registers nothing again";
}

TEST(Factory, CreatesProcessorsThatNameTheControllerClass) {
    IPtr<IAudioProcessor> first = product().create<IAudioProcessor>(ambvst::processorId());
    IPtr<IComponent> second = product().create<IComponent>(ambvst::processorId());
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(FUnknownPtr<FUnknown>(first).get(), FUnknownPtr<FUnknown>(second).get());
    TUID cid;
    ASSERT_EQ(second->getControllerClassId(cid), kResultTrue);
    EXPECT_EQ(FUID::fromTUID(cid), ambvst::controllerId());
    EXPECT_NE(ambvst::processorId(), ambvst::controllerId());
}

TEST(Factory, RefusesUnknownClasses) {
    const FUID unknown(1, 2, 3, 4);
    EXPECT_FALSE(product().create<IComponent>(unknown));
}

// The host's entry call is balanced by its exit call; one exit too many is refused, and the
// module stays usable for a host that enters it again.
TEST(Factory, ModuleExitBeyondZeroFails) {
#if defined(_WIN32)
    const char* enterName = "InitDll";
    const char* exitName = "ExitDll";
    using Enter = bool (*)();
#else
    const char* enterName = "ModuleEntry";
    const char* exitName = "ModuleExit";
    using Enter = bool (*)(void*);
#endif
    const auto& library = product().library();
    const auto enter = library.function<Enter>(enterName);
    const auto exit = library.function<bool (*)()>(exitName);
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(exit, nullptr);
#if defined(_WIN32)
    ASSERT_TRUE(enter());
#else
    ASSERT_TRUE(enter(library.handle()));
#endif
    EXPECT_TRUE(exit()) << "one level above the host's own entry";
    EXPECT_TRUE(exit()) << "the host's own entry reaches zero";
    EXPECT_FALSE(exit()) << "below zero";
#if defined(_WIN32)
    EXPECT_TRUE(enter());
#else
    EXPECT_TRUE(enter(library.handle()));
#endif
    moduletest::Instance instance;
    instance.start();
    EXPECT_EQ(instance.run(moduletest::constantSignal(2, 16, 0.1)).size(), 2u);
}

} // namespace
