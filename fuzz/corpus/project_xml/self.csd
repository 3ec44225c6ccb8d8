<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="10" Speed="1.0000">
        <Timeline ActionTag="0" Property="Position">
          <PointFrame FrameIndex="0" X="1.0000" Y="1.0000" />
        </Timeline>
      </Animation>
      <ObjectData Name="selfRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="again" ctype="ProjectNodeObjectData">
            <Position X="5" Y="5" />
            <FileData Type="Normal" Path="inner.csd" Plist="" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
