/*
 * Keeps the program's one statistics tree and a frozen flag in file-local globals. gsRoot owns the
 * root, and each node owns its children through unique_ptr, so resetting or replacing gsRoot frees
 * the whole tree. The global frozen flag is separate from each node's own mFrozen.
 */
#include "updater/watchdog/StatisticsNode.h"

#include <string>

namespace Updater
{

namespace
{

std::unique_ptr<StatisticsNode> gsRoot;
bool gsFrozen = false;

}

StatisticsNode::StatisticsNode(const Wm3::String& name)
    : mName(name)
{
}

StatisticsNode::~StatisticsNode() = default;

Wm3::String StatisticsNode::GetValueText() const
{
    std::string text;
    for (int entry : mEntries)
    {
        // Blanks go only between numbers: entries {3, 0, 12} give "3 0 12", and no entries give
        // "".
        text += (text.empty() ? "" : " ") + std::to_string(entry);
    }
    return Wm3::String(text.c_str());
}

StatisticsNode* StatisticsNode::AddChild(std::unique_ptr<StatisticsNode> child)
{
    mChildren.push_back(std::move(child));
    // The pointer stays valid while this node lives, because the vector moves only the unique_ptr
    // and not the child.
    return mChildren.back().get();
}

StatisticsNode* StatisticsNode::FindChild(const Wm3::String& name) const
{
    for (const std::unique_ptr<StatisticsNode>& child : mChildren)
    {
        if (child->GetName() == name)
        {
            return child.get();
        }
    }
    return nullptr;
}

void StatisticsNode::Reset()
{
    for (const std::unique_ptr<StatisticsNode>& child : mChildren)
    {
        child->Reset();
    }
    for (int& entry : mEntries)
    {
        entry = 0;
    }
}

StatisticsNode* GetStatisticsRoot()
{
    return gsRoot.get();
}

void SetStatisticsRoot(std::unique_ptr<StatisticsNode> root)
{
    // Replacing the root deletes the previous tree with every node under it.
    gsRoot = std::move(root);
}

void DeleteStatisticsRoot()
{
    gsRoot.reset();
}

StatisticsNode* FindStatisticsNode(const std::vector<Wm3::String>& path)
{
    StatisticsNode* node = gsRoot.get();
    // The walk stops at the first name with no child, and the result is then null.
    for (std::size_t i = 0; node && i < path.size(); ++i)
    {
        node = node->FindChild(path[i]);
    }
    return node;
}

bool IsStatisticsFrozen()
{
    return gsFrozen;
}

void SetStatisticsFrozen(bool frozen)
{
    gsFrozen = frozen;
}

}
