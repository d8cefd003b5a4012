#pragma once

#include "ui/CantrelEditor.h"

#include <gtest/gtest.h>

namespace Cantrel::Test
{

/** A processor with its editor open, as a host holds them (editor first to go). */
class CantrelEditorFixture : public ::testing::Test
{
protected:
    CantrelProcessor processor;
    std::unique_ptr<CantrelEditor> editorHolder = std::make_unique<CantrelEditor> (processor);
    CantrelEditor& editor = *editorHolder;
};

} // namespace Cantrel::Test
