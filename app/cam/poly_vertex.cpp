#include "app/cam/poly_vertex.h"

#include <algorithm>
#include <iterator>

IMPLEMENT_STANDARD_RTTIEXT(DVPolyVertex3D, Standard_Transient)

void DVVertexList::Append(DVVertexList& other) {
  if (&other == this) return;
  if (m_v.empty()) {
    m_v.swap(other.m_v);
  } else {
    m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
  }
  other.Clear();
}

void DVVertexList::Prepend(DVVertexList& other) { InsertBefore(1, other); }

void DVVertexList::InsertBefore(int i, DVVertexList& other) {
  if (&other == this) return;
  assert(i >= 1 && i <= Length() + 1);
  if (m_v.empty()) {
    m_v.swap(other.m_v);
  } else {
    m_v.insert(m_v.begin() + (i - 1), other.m_v.begin(), other.m_v.end());
  }
  other.Clear();
}

void DVVertexList::Split(int i, DVVertexList& tail) {
  tail.Clear();
  assert(i >= 1 && i <= Length() + 1);
  tail.m_v.assign(m_v.begin() + (i - 1), m_v.end());
  m_v.erase(m_v.begin() + (i - 1), m_v.end());
}

void DVVertexList::Reverse() { std::reverse(m_v.begin(), m_v.end()); }
