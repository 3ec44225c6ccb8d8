// Mesh commands: GL buffers drawn with the mesh's colour and the scene's lights, batched when
// consecutive meshes share a material, with the GL state they change put back.
#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "renderer/CustomCommand.h"
#include "renderer/MeshCommand.h"

using gxtest::Pixel;
using gxtest::RendererFixture;

namespace {

// A square of two triangles from (x, y) to (x + 40, y + 40), positions and normals facing +z,
// in GL buffers.
struct SquareMesh {
  // The struct owns both buffer names and deletes them in its destructor.
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;

  // Needs a current GL context, so the tests declare the fixture first; the mesh is then also
  // destroyed before it. Each vertex is six floats, the position followed by the normal (0, 0, 1).
  SquareMesh(float x, float y) {
    const GLfloat vertices[] = {x, y,      0, 0, 0, 1, x + 40, y,      0, 0, 0, 1,
                                x, y + 40, 0, 0, 0, 1, x + 40, y + 40, 0, 0, 0, 1};
    // Both triangles run counterclockwise seen from +z, GL's default front face, so they survive
    // when a command turns culling on.
    const GLushort indices[] = {0, 1, 2, 2, 1, 3};
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    // Unbinding keeps later GL calls from touching these buffers by accident.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  ~SquareMesh() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
  }
};

// A private state of `program` whose attributes read the square's buffer layout.
gx::GLProgramState* meshState(const char* program, bool withNormals) {
  gx::GLProgramState* state =
      gx::GLProgramState::create(gx::GLProgramCache::getInstance()->getGLProgram(program));
  // 6 floats make 24 bytes per vertex. Positions start at byte 0 and normals at byte 12, after
  // three floats.
  constexpr GLsizei stride = 6 * sizeof(GLfloat);
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                nullptr);
  // Set only for a program that reads normals; the plain position program just steps over them
  // through the stride.
  if (withNormals) {
    state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_NORMAL, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const GLvoid*>(3 * sizeof(GLfloat)));
  }
  return state;
}

}  // namespace

TEST(MeshCommand, BatchedMeshesDrawInTheirColourAndRestoreState) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  SquareMesh left(20, 20), right(120, 20);
  gx::GLProgramState* state = meshState(gx::GLProgram::SHADER_3D_POSITION, false);
  gx::MeshCommand first, second;
  first.init(0, 0, state, gx::BlendFunc::DISABLE, left.vertexBuffer, left.indexBuffer, GL_TRIANGLES,
             GL_UNSIGNED_SHORT, 6, gx::Mat4::IDENTITY, 0);
  second.init(0, 0, state, gx::BlendFunc::DISABLE, left.vertexBuffer, left.indexBuffer, GL_TRIANGLES,
              GL_UNSIGNED_SHORT, 6, gx::Mat4::IDENTITY, 0);
  // Equal state, blend function, buffers and primitive give equal IDs, which is what lets
  // consecutive meshes batch.
  EXPECT_EQ(first.getMaterialID(), second.getMaterialID());
  first.setDisplayColor(gx::Vec4(1, 0, 0, 1));
  // Set before the second init() below, and blue is still expected on screen, so init() must leave
  // the colour alone.
  second.setDisplayColor(gx::Vec4(0, 0, 1, 1));
  first.setCullFaceEnabled(true);
  gx::Mat4 moved;
  gx::Mat4::createTranslation(0, 100, 0, &moved);
  // The same square shifted up by 100: y 20..60 becomes 120..160, where the probe at (30, 130)
  // looks for blue.
  second.init(0, 0, state, gx::BlendFunc::DISABLE, left.vertexBuffer, left.indexBuffer, GL_TRIANGLES,
              GL_UNSIGNED_SHORT, 6, moved, 0);

  // Starts as true so that the final check also fails if the probe never runs.
  bool cullAfter = true;
  gx::CustomCommand probe;
  // Queued after both meshes, it sees the GL state they leave behind, in the middle of the frame.
  probe.func = [&] { cullAfter = glIsEnabled(GL_CULL_FACE); };
  fixture.renderer->addCommand(&first);
  fixture.renderer->addCommand(&second);
  fixture.renderer->addCommand(&probe);
  fixture.renderFrame();

  EXPECT_TRUE(fixture.harness.pixelAt(30, 30).near({255, 0, 0, 255}, 0))
      << gxtest::describe(fixture.harness.pixelAt(30, 30));
  EXPECT_TRUE(fixture.harness.pixelAt(30, 130).near({0, 0, 255, 255}, 0))
      << gxtest::describe(fixture.harness.pixelAt(30, 130));
  // Sharing a material saves state changes, not draws: each mesh still counts as one batch, with 6
  // indices each making 12 vertices.
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2);
  EXPECT_EQ(fixture.renderer->getDrawnVertices(), 12);
  EXPECT_FALSE(cullAfter);
}

TEST(MeshCommand, LitMeshesTakeTheSceneLights) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  SquareMesh square(20, 20);
  gx::SceneLight ambient;
  ambient.kind = gx::SceneLight::Kind::AMBIENT;
  ambient.color = gx::Color3B(64, 64, 64);
  gx::SceneLight sun;
  sun.kind = gx::SceneLight::Kind::DIRECTIONAL;
  sun.color = gx::Color3B(128, 0, 0);
  sun.direction = gx::Vec3(0, 0, -1);  // shining onto the square's face
  // Differs from the sun only in flag and colour. Green is otherwise just the ambient 64, so a
  // leak through the mask would show clearly in that channel.
  gx::SceneLight masked = sun;
  masked.lightFlag = 2;  // not in the command's mask
  masked.color = gx::Color3B(0, 255, 0);
  // The lights must be in the context before renderFrame(), which is when the command draws.
  fixture.context.lights = {ambient, sun, masked};

  gx::GLProgramState* state = meshState(gx::GLProgram::SHADER_3D_POSITION_NORMAL, true);
  gx::MeshCommand command;
  command.init(0, 0, state, gx::BlendFunc::DISABLE, square.vertexBuffer, square.indexBuffer, GL_TRIANGLES,
               GL_UNSIGNED_SHORT, 6, gx::Mat4::IDENTITY, 0);
  // 1 & 2 is 0, which drops the masked light; the other two keep their initial flag, which this
  // mask lets through.
  command.setLightMask(1);
  // The command is drawn on its own here, outside the batching the previous test covers.
  command.setSkipBatching(true);
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  // Ambient 64 everywhere plus 128 of red from the light straight on.
  EXPECT_TRUE(fixture.harness.pixelAt(40, 40).near({192, 64, 64, 255}, 2))
      << gxtest::describe(fixture.harness.pixelAt(40, 40));
}
