// Vertex and index buffers, vertex data and primitives drawn by a primitive command.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GLCallCounter.h"
#include "RendererFixture.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

using gxtest::RendererFixture;

namespace {

// Turns shadow copies on for one test.
struct ShadowCopies {
  // Both flags are static, so they reach every vertex and index buffer, not just one test's. The
  // destructor sets them to false, rather than to what they were before, and also runs when a
  // failed ASSERT leaves the test early.
  ShadowCopies() { gx::VertexBuffer::_enableShadowCopy = gx::IndexBuffer::_enableShadowCopy = true; }
  ~ShadowCopies() { gx::VertexBuffer::_enableShadowCopy = gx::IndexBuffer::_enableShadowCopy = false; }
};

}  // namespace

// The first argument is the bytes per vertex and the second the vertex count; a zero in either
// place or a negative size gives a null pointer instead of a buffer.
TEST(VertexBuffer, EmptyBuffersAreRefused) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  EXPECT_EQ(gx::VertexBuffer::create(12, 0), nullptr);
  EXPECT_EQ(gx::VertexBuffer::create(0, 12), nullptr);
  EXPECT_EQ(gx::VertexBuffer::create(-4, 12), nullptr);
  EXPECT_EQ(gx::IndexBuffer::create(gx::IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
  gx::IndexBuffer* indices = gx::IndexBuffer::create(gx::IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(indices->getSizePerIndex(), 4);
}

TEST(VertexBuffer, UpdatesAreCutToTheBuffer) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  ShadowCopies shadow;
  gx::VertexBuffer* buffer = gx::VertexBuffer::create(4, 100);
  ASSERT_NE(buffer, nullptr);
  std::vector<uint32_t> ten(10, 0xAABBCCDD);

  EXPECT_TRUE(buffer->updateVertices(ten.data(), 10, 95));  // 5 fit
  // Kept as a reference: the update from -5 further down is read through it without fetching the
  // copy again.
  const std::vector<uint8_t>& copy = buffer->getShadowCopy();
  ASSERT_EQ(copy.size(), 400u);
  uint32_t value = 0;
  std::memcpy(&value, &copy[95 * 4], 4);
  EXPECT_EQ(value, 0xAABBCCDDu);
  // Vertex 94 lies just before the start of the update and still holds the zero the copy began
  // with.
  std::memcpy(&value, &copy[94 * 4], 4);
  EXPECT_EQ(value, 0u);

  std::vector<uint32_t> two = {1, 2};
  // A negative start is moved to 0 and the data is not shifted with it: vertex 0 gets the first
  // value, 1, although -5 plus 2 vertices would end before the buffer.
  EXPECT_TRUE(buffer->updateVertices(two.data(), 2, -5));  // from vertex 0
  std::memcpy(&value, &copy[0], 4);
  EXPECT_EQ(value, 1u);
  // Vertex 100 is one past the last, 99. That still counts as success, while null data or a count
  // of 0 returns false.
  EXPECT_TRUE(buffer->updateVertices(two.data(), 2, 100));  // nothing inside: nothing written
  EXPECT_FALSE(buffer->updateVertices(nullptr, 2, 0));
  EXPECT_FALSE(buffer->updateVertices(two.data(), 0, 0));
  // An upload reaching past the buffer's storage would have left GL_INVALID_VALUE here.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(VertexData, ASecondStreamForOneSemanticReleasesTheFirst) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::VertexData* data = gx::VertexData::create();
  gx::VertexBuffer* first = gx::VertexBuffer::create(12, 3);
  gx::VertexBuffer* second = gx::VertexBuffer::create(12, 3);
  gx::VertexStreamAttribute position{false, 0, 0, GL_FLOAT, 3};
  EXPECT_FALSE(data->setStream(nullptr, position));
  EXPECT_TRUE(data->setStream(first, position));
  // One reference from creation and one held by the vertex data; replacing the stream must give
  // back only the second.
  EXPECT_EQ(first->getReferenceCount(), 2u);
  EXPECT_TRUE(data->setStream(second, position));
  EXPECT_EQ(first->getReferenceCount(), 1u);
  EXPECT_EQ(data->getStreamBuffer(0), second);
}

TEST(VertexData, UseEnablesExactlyTheStreamedAttributes) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GL::enableVertexAttribs(0b10010);  // attributes 1 and 4 on from earlier drawing
  gx::VertexData* data = gx::VertexData::create();
  gx::VertexBuffer* buffer = gx::VertexBuffer::create(20, 3);
  data->setStream(buffer, {false, 0, 0, GL_FLOAT, 3});
  // This attribute starts at byte 12, behind the three floats of the first, and its two floats end
  // at 12 + 8 = 20, the buffer's vertex size.
  data->setStream(buffer, {false, 12, 2, GL_FLOAT, 2});
  data->use();
  for (GLuint attribute = 0; attribute < 6; ++attribute) {
    GLint enabled = 0;
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled == GL_TRUE, attribute == 0 || attribute == 2) << attribute;
  }
  GLint stride = 0;
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
  // The stride is the whole vertex of 20 bytes, not the 8 bytes this attribute fills.
  EXPECT_EQ(stride, 20);
}

TEST(Primitive, DrawsWithAndWithoutIndices) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Two triangles' worth of positions: a square from (10, 10) to (60, 60).
  const GLfloat positions[] = {10, 10, 0, 60, 10, 0, 10, 60, 0, 60, 60, 0};
  gx::VertexBuffer* buffer = gx::VertexBuffer::create(12, 4);
  buffer->updateVertices(positions, 4, 0);
  gx::VertexData* data = gx::VertexData::create();
  data->setStream(buffer, {false, 0, gx::GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3});

  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  gx::GLProgramState* state = gx::GLProgramState::create(program);
  state->setUniformVec4("u_color", gx::Vec4(1, 1, 0, 1));
  state->setUniformFloat("u_pointSize", 1);

  // The first triangle only, without indices.
  gx::Primitive* arrays = gx::Primitive::create(data, nullptr, GL_TRIANGLES);
  ASSERT_NE(arrays, nullptr);
  // Vertices 0, 1 and 2 make the half of the square below the diagonal x + y = 70, so (15, 15) is
  // inside and (55, 55) is not.
  arrays->setCount(3);
  // The second triangle through indices 1, 3, 2 (starting at index 1 of 0, 1, 3, 2).
  gx::IndexBuffer* indices = gx::IndexBuffer::create(gx::IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 4);
  const GLushort order[] = {0, 1, 3, 2};
  indices->updateIndices(order, 4, 0);
  gx::Primitive* indexed = gx::Primitive::create(data, indices, GL_TRIANGLES);
  // The start counts indices, not bytes: it skips the leading 0 and leaves 1, 3, 2, the half above
  // the diagonal.
  indexed->setStart(1);
  indexed->setCount(3);
  // Vertex data is required, whereas null indices were accepted above.
  EXPECT_EQ(gx::Primitive::create(nullptr, indices, GL_TRIANGLES), nullptr);

  gx::Mat4 right;
  gx::Mat4::createTranslation(100, 0, 0, &right);
  // The renderer is handed the addresses of these locals, so they have to stay alive until
  // renderFrame has drawn them.
  gx::PrimitiveCommand first, second;
  first.init(0, 0, state, gx::BlendFunc::DISABLE, arrays, gx::Mat4::IDENTITY, 0);
  // Moved 100 to the right, the second triangle cannot cover the first: its probes at (155, 55)
  // and (115, 15) are (55, 55) and (15, 15) of the square.
  second.init(0, 0, state, gx::BlendFunc::DISABLE, indexed, right, 0);
  fixture.renderer->addCommand(&first);
  fixture.renderer->addCommand(&second);
  fixture.renderFrame();

  const gxtest::Pixel yellow{255, 255, 0, 255};
  EXPECT_TRUE(fixture.harness.pixelAt(15, 15).near(yellow, 0));   // first triangle, lower left
  EXPECT_FALSE(fixture.harness.pixelAt(55, 55).near(yellow, 0));  // not the upper right
  EXPECT_TRUE(fixture.harness.pixelAt(155, 55).near(yellow, 0));  // second triangle, upper right
  EXPECT_FALSE(fixture.harness.pixelAt(115, 15).near(yellow, 0));
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2);
  // Three vertices per command: what is counted is the vertices drawn, not the four in the shared
  // buffer.
  EXPECT_EQ(fixture.renderer->getDrawnVertices(), 6);
}
