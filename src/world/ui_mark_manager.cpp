#include "world/ui_mark_manager.h"

#include "player/player.h"
#include "player/player_interactions_manager.h"

int MarkListBase::GetIndexByType(const std::string& type) const {
    for (size_t i = 0; i < m_Details.size(); ++i)
        if (m_Details[i].markType == type) return static_cast<int>(i);
    return -1;
}

void MarkContainer::SetupMark(const MarkDetails& details) {
    markType = details.markType;
    MinDistanceView = details.hideDistance;
    offset = Engine::Vector3(details.offset.x, details.offset.y, 0);
    if (Engine::GameObject* view = mark.Get()) view->transform().SetLocalScale(details.scale);
}

void MarkContainer::FreeResources() {
    target = nullptr;
    if (Engine::GameObject* view = mark.Get()) Engine::Destroy(view);
    mark = nullptr;
}

void UIMarkManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_StaticMarkView", m_StaticMarkView);
    v.Field("m_MarksData", m_MarksData);
    v.Field("m_MarkParent", m_MarkParent);
    v.Field("m_UIMarkSimplePrefab", m_UIMarkSimplePrefab);
}

void UIMarkManager::Update() {
    std::erase_if(m_DinamicMarks, [](const std::unique_ptr<MarkContainer>& m) { return !m; });
}

void UIMarkManager::ActivateStaticMark(bool active) {
    if (active == staticMarkActive) return;
    staticMarkActive = active;
    if (Engine::GameObject* view = m_StaticMarkView.Get()) view->SetActive(active);
}

MarkContainer* UIMarkManager::AddDinamicMark(Engine::Transform* target, const std::string& type) {
    const MarkListBase* data = m_MarksData.Get();
    int index = data ? data->GetIndexByType(type) : -1;
    if (index < 0) throw std::invalid_argument("UIMarkManager: no mark details of the type '" + type + "'");
    auto container = std::make_unique<MarkContainer>();
    if (Engine::GameObject* sample = m_UIMarkSimplePrefab.Get())
        container->mark = Engine::Instantiate(sample, m_MarkParent.Get(), false);
    container->target = target;
    container->SetupMark(data->m_Details[static_cast<size_t>(index)]);
    m_DinamicMarks.push_back(std::move(container));
    return m_DinamicMarks.back().get();
}

void UIMarkManager::RemoveDinamicMarks(MarkContainer* container) {
    for (auto& slot : m_DinamicMarks)
        if (slot.get() == container) {
            slot->FreeResources();
            slot.reset();
            return;
        }
}

Engine::Vector3 SearchDetail::PlayerPosition() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    return hero ? hero->transform().Position() : Engine::Vector3();
}

void SearchProcessing::Init() {
    isInit = true;
    if (!process) return;
    process->Initialize();
    updateProcess.emplace([this] { process->Processing(); }, 0.3f);
}

void SearchProcessing::FixedUpdate() {
    if (isInit && updateProcess) updateProcess->ProceedOnFixedUpdate();
}

void SearchProcessing::OnDestroy() {
    if (isInit && process) process->Release();
}

ENGINE_REGISTER(MarkListBase);
ENGINE_REGISTER(UIMarkManager);
ENGINE_REGISTER(SearchProcessing);
