/*
 * Supplies neutral defaults for measuring components: execution yields 0, is permitted at any
 * time, and the language hooks do nothing until overridden.
 */
#include "inspection/InformationComponentUnit.h"

WB_REGISTER_CLASS(TInformationComponent);

TInformationComponent::TInformationComponent(TComponent* Owner) : TComponent(Owner) {}

int32_t TInformationComponent::Execute() { return 0; }

bool TInformationComponent::CanExecute() const { return true; }

void TInformationComponent::UpdateLanguage(TvoMultiLanguageSupport&) {}

void TInformationComponent::RegisterLanguageKeys(TvoMultiLanguageSupport&, const std::string&) {}
