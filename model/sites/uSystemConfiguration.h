#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One named setting row of the server ("SETTING_SMS_PROVIDER",
// "SETTING_CAP_ALARM"); which value fields a setting uses is up to it.

#define TSystemConfiguration_FIELDS(F)  \
    F(Integer, SystemConfigurationID)   \
    F(String<20>, Name)                 \
    F(Boolean, Enabled)                 \
    F(String<100>, Text)                \
    F(Integer, Value1)                  \
    F(Integer, Value2)                  \
    F(Double, Value3)                   \
    F(Double, Value4)                   \
    F(DateTime, Time)

namespace model {

class TSystemConfiguration : public TItem {
    KRO_ITEM(TSystemConfiguration, TItem, TSystemConfiguration_FIELDS)
};
KRO_ITEM_RULES(TSystemConfiguration, TSystemConfiguration_FIELDS)

class TSystemConfigurations : public TItems {
    KRO_ITEMS(TSystemConfigurations, TSystemConfiguration)
};

} // namespace model
