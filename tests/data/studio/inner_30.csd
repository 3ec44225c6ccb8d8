<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="30" Speed="1.0000">
        <Timeline ActionTag="1" Property="Position">
          <PointFrame FrameIndex="0" X="0.0000" Y="0.0000" />
          <PointFrame FrameIndex="30" X="30.0000" Y="0.0000" />
        </Timeline>
      </Animation>
      <ObjectData Name="inner30Root" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="innerChild" ActionTag="1" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
